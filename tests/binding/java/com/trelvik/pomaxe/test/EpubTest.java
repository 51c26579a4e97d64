package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import java.io.File;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * EPUB files opened through loadDocument by their file names: the
 * package's title and metadata reach Java; the table of contents is the
 * book's own (its nav or NCX, read with the JDK's XML parser); and each
 * entry leads to the page a reader wants: the page that shows the entry's
 * heading from the entry on, never the white space at the end of the page
 * before it. Arguments: the tests' data folder, a folder for the engine's
 * faces and the corpus folder ("-" for none).
 */
public final class EpubTest {
    private static final int W = 600;
    private static final int H = 800;
    /**
     * Books whose every entry opens on its heading but for these many (a
     * cover, a title page, a copyright page: their text does not begin
     * with the entry's title).
     */
    private static final Map<String, Integer> UNHEADED = Map.of("moby-dick.epub", 2, "epub2-metamorphosis.epub", 5,
            "georgia-cfi.epub", 0, "wasteland.epub", 0, "cole-voyage-of-life-fxl.epub", 0,
            "kusamakura-vertical.epub", 1);

    private static String folded(String text) {
        return text == null ? "" : text.replaceAll("\\s+", " ").trim().toLowerCase(Locale.ROOT);
    }

    private static void entries(NativeTOCItem item, List<NativeTOCItem> out) {
        for (int i = 0; i < item.native_getTOCItemChildCount(); i++) {
            NativeTOCItem child = item.native_getTOCItemChild(i);
            out.add(child);
            entries(child, out);
        }
    }

    /**
     * The contents are the book's (when it lists any), in reading order; an entry whose text is
     * blank to its page's end begins its page; one whose text begins with
     * its title (a heading) shows the heading on its page.
     */
    private static void checkContents(NativeKelvaneEngine engine, File epub) throws Exception {
        String book = epub.getName();
        if (HandleTest.bookContents(epub, true).isEmpty() && HandleTest.bookContents(epub, false).isEmpty()) {
            engine.native_loadDocument(ReflowTest.fileUrl(epub));  // a book without a nav or an NCX
        } else {
            HandleTest.checkContents(engine, epub);  // loads the book
        }
        engine.native_setupLayout(W, H, W, H, 96, "", 12, -1, 0, 0, 0, 0, false);
        int pages = engine.native_getPageCount();
        NativeTOCItem root = engine.native_getTOCRoot();
        if (root == null) {
            engine.native_closeDocument();
            return;
        }
        List<NativeTOCItem> items = new ArrayList<>();
        entries(root, items);
        double before = 0;
        int unheaded = 0;
        for (NativeTOCItem item : items) {
            String what = book + " entry \"" + item.title + "\" at " + item.position;
            Check.isTrue(item.position >= before && item.position < pages, what + ": in reading order");
            before = item.position;
            String shown = folded(engine.native_getText(item.position, Math.floor(item.position) + 1));
            String title = folded(item.title);
            Check.isTrue(!shown.isEmpty() || item.position == Math.floor(item.position),
                    what + ": its page shows nothing of it");
            String after = folded(engine.native_getText(item.position, Math.min(pages, Math.floor(item.position) + 3)));
            if (after.startsWith(title)) {
                Check.isTrue(shown.startsWith(title), what + ": its page shows <" + shown + ">, not its heading");
            } else {
                unheaded++;
            }
            item.native_releaseTOCItem();
        }
        if (UNHEADED.containsKey(book)) {
            Check.equal(UNHEADED.get(book), unheaded, book + ": entries whose text does not begin with their title");
        }
        root.native_releaseTOCItem();
        engine.native_closeDocument();
    }

    public static void main(String[] args) throws Exception {
        NativeKelvaneEngine engine = ReflowTest.bookEngine("EpubTest", new String[] {args[2], args[0], args[1]});
        File minimal = new File(args[0], "epub/minimal.epub");
        engine.native_loadDocument(ReflowTest.fileUrl(minimal));
        Check.equal("The Lantern & the Ledger", engine.native_getTitle(), "title");
        Check.equal("Ada Quill", engine.native_getMetadata("DC.creator", 0), "creator");
        Check.equal("en", engine.native_getMetadata("DC.language", 0), "language");
        engine.native_closeDocument();
        checkContents(engine, minimal);
        if (!args[2].equals("-")) {
            File corpus = new File(args[2], "epub");
            String[] names = corpus.list((dir, name) -> name.endsWith(".epub") && !name.startsWith("broken-"));
            Arrays.sort(names);
            for (String name : names) checkContents(engine, new File(corpus, name));
        }
        engine.native_closeEngine();
        Check.done("EpubTest");
    }
}
