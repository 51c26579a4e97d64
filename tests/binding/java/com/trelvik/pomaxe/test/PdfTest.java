package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import com.trelvik.pomaxe.RectD;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;

/**
 * PDF files of the shared corpus opened through loadDocument: page count,
 * title, page size, the outline with its destination pages, page labels and
 * their positions, and the password codes of an encrypted file. The expected values are what pdfinfo
 * and qpdf read from the same files. Pages painted through the binding show what the peers show,
 * and the text of pages in CID-keyed fonts reads as pdftotext reads it.
 */
public final class PdfTest {
    private static final int PASSWORD_NEEDED = 17;
    private static final int PASSWORD_REFUSED = 18;

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("PdfTest", "1.0");
        checkOutline(engine, url(folder, "nav-nested-outline.pdf"));
        checkTitleAndSize(engine, url(folder, "nav-rotated-pages.pdf"));
        checkPasswords(engine, url(folder, "enc-qpdf-c-r4.pdf"));
        checkLabels(engine, url(folder, "nav-page-labels-qpdf.pdf"));
        checkPaintedPages(engine, folder);
        checkPageTexts(engine, folder);
        engine.native_closeEngine();
        Check.done("PdfTest");
    }

    /**
     * Pages painted through the binding at zoom 1 (premultiplied pixels
     * composited on white) beside the peer that draws them as the engine
     * does at 72 dpi, with the limits of the engine's own page tests: the
     * colours of transparency groups and blend modes (mutool, which blends
     * as the engine does), a CMYK JPEG image (mutool, which converts CMYK
     * with the same weights), CID-keyed text, horizontal and vertical
     * (pdftoppm).
     */
    private static void checkPaintedPages(NativeKelvaneEngine engine, File folder)
            throws IOException, InterruptedException {
        checkPaintedPage(engine, folder, "transp-blendmodes.pdf", "mutool", 0.03, 0.02, 0.03);
        checkPaintedPage(engine, folder, "img-dct-cmyk.pdf", "mutool", 0.02, 0.02, 0.03);
        checkPaintedPage(engine, folder, "font-cid-cff.pdf", "pdftoppm", 0.02, 0.02, 0.03);
        checkPaintedPage(engine, folder, "cjk-vertical.pdf", "pdftoppm", 0.02, 0.02, 0.03);
    }

    private static void checkPaintedPage(NativeKelvaneEngine engine, File folder, String name, String peer,
            double maxMissing, double maxExtra, double maxColourOff) throws IOException, InterruptedException {
        PeerPage theirs = PeerPage.draw(peer, new File(folder, name), 1, 72);
        if (theirs == null) return;
        engine.native_loadDocument(url(folder, name));
        engine.native_setupLayout(theirs.width, theirs.height, theirs.width, theirs.height, 72, false);
        // The engine's page is its whole pixels; the peers round the size up.
        RectD size = engine.native_getPageSize();
        int ourWidth = (int) (size.x1 - size.x0);
        int ourHeight = (int) (size.y1 - size.y0);
        BitmapBuffer page = engine.native_renderPDFPage(0, 0, 1.0);
        Check.equal(ourWidth * ourHeight, page.length, "painted " + ourWidth + " x " + ourHeight);
        PeerPage.ofEngine(page, ourWidth, ourHeight).expectLike(theirs, name + " beside " + peer, maxMissing,
                maxExtra, maxColourOff);
    }

    /**
     * The text of each page of CID-keyed fonts, horizontal and vertical, as a
     * reader selects it: the page's text through the natives is pdftotext's
     * (blanks and line breaks aside).
     */
    private static void checkPageTexts(NativeKelvaneEngine engine, File folder)
            throws IOException, InterruptedException {
        if (!Check.tool("pdftotext")) {
            Check.skip("pdftotext is not installed: page texts not compared");
            return;
        }
        for (String name : new String[] {"font-cid-cff.pdf", "font-cid-truetype-arabic.pdf", "cjk-vertical.pdf"}) {
            File pdf = new File(folder, name);
            engine.native_loadDocument(url(folder, name));
            engine.native_setupLayout(600, 800, 600, 800, 72, false);
            int pages = engine.native_getPageCount();
            boolean text = false;
            for (int page = 0; page < pages; page++) {
                Process process = new ProcessBuilder("pdftotext", "-f", String.valueOf(page + 1), "-l",
                        String.valueOf(page + 1), pdf.getPath(), "-").redirectError(ProcessBuilder.Redirect.DISCARD)
                        .start();
                String want = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
                Check.equal(0, process.waitFor(), "pdftotext " + name + " page " + (page + 1));
                String got = engine.native_getText(page, page + 1 - Math.scalb(1.0, -20));
                text |= !squeeze(want).isEmpty();
                Check.equal(squeeze(want), squeeze(got == null ? "" : got), name + " page " + (page + 1) + " text");
            }
            Check.isTrue(text, name + ": pdftotext reads text");
        }
    }

    /** Blanks and line breaks squeezed to one blank; without the embedding marks pdftotext puts round right-to-left runs. */
    private static String squeeze(String text) {
        return text.replaceAll("[\\u202A-\\u202E]", "").replaceAll("\\s+", " ").trim();
    }

    private static String url(File folder, String name) {
        return "file://" + new File(folder, name).getAbsoluteFile().toURI().getRawPath();
    }

    private static void checkOutline(NativeKelvaneEngine engine, String url) {
        engine.native_loadDocument(url);
        Check.equal(9, engine.native_getPageCount(), "page count");
        NativeTOCItem root = engine.native_getTOCRoot();
        Check.isTrue(root != null, "outline");
        Check.equal(3, root.native_getTOCItemChildCount(), "top-level items");
        String[][] titles = {{"1. Introduction", "1.1 Background", "1.2 Motivation"},
                {"2. Main Content", "2.1 First Topic", "2.2 Second Topic"},
                {"3. Conclusion", "3.1 Summary", "3.2 Future Work"}};
        for (int i = 0; i < 3; i++) {
            NativeTOCItem item = root.native_getTOCItemChild(i);
            Check.equal(titles[i][0], item.title, "title " + i);
            Check.equal(3.0 * i, item.position, "page of " + titles[i][0]);
            Check.equal(2, item.native_getTOCItemChildCount(), "children of " + titles[i][0]);
            for (int j = 0; j < 2; j++) {
                NativeTOCItem child = item.native_getTOCItemChild(j);
                Check.equal(titles[i][j + 1], child.title, "title " + i + "." + j);
                Check.equal(3.0 * i + j + 1, child.position, "page of " + titles[i][j + 1]);
                child.native_releaseTOCItem();
            }
            item.native_releaseTOCItem();
        }
        root.native_releaseTOCItem();
    }

    private static void checkTitleAndSize(NativeKelvaneEngine engine, String url) {
        engine.native_loadDocument(url);
        Check.equal("Microsoft Word - Document1", engine.native_getTitle(), "title");
        engine.native_setupLayout(600, 800, 600, 800, 96, false);
        RectD size = engine.native_getPageSize();
        Check.equal("0.0 0.0 612.0 792.0", size.x0 + " " + size.y0 + " " + size.x1 + " " + size.y1, "page size");
    }

    /** Labels of qpdf's page-label file: a prefix alone, lower roman from 4, letters from 16. */
    private static void checkLabels(NativeKelvaneEngine engine, String url) {
        engine.native_loadDocument(url);
        String[] labels = {"pre-", "pre-", "pre-", "pre-", "iv", "v", "vi", "vii", "p", "q", "r"};
        Check.equal(labels.length, engine.native_getPageCount(), "page count");
        for (int page = 0; page < labels.length; page++) {
            Check.equal(labels[page], engine.native_getPageName(page + 0.5), "label of page " + page);
        }
        Check.equal(6.0, engine.native_getPagePosition("vi"), "position of vi");
        Check.equal(10.0, engine.native_getPagePosition("r"), "position of r");
        Check.equal(-1.0, engine.native_getPagePosition("viii"), "position of a missing label");
    }

    private static void checkPasswords(NativeKelvaneEngine engine, String url) {
        Check.raises(PASSWORD_NEEDED, "the document needs a password: " + url + "",
                () -> engine.native_loadDocument(url), "no password");
        Check.raises(PASSWORD_REFUSED, "the password was refused: " + url + "",
                () -> engine.native_loadDocument(url, "wrong"), "wrong password");
        engine.native_loadDocument(url, "user2");
        Check.equal(30, engine.native_getPageCount(), "opened with the user password");
        engine.native_loadDocument(url, "owner2");
        Check.equal(30, engine.native_getPageCount(), "opened with the owner password");
    }
}
