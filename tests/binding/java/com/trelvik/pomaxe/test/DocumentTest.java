package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.AssetResult;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import java.nio.charset.StandardCharsets;
import java.util.List;

/**
 * Loading documents (type dispatch, fallbacks, passwords, failures), their
 * page count, title and metadata, reloading, and the table of contents,
 * over the tests' fake document kind.
 */
public final class DocumentTest {
    /** Serves "asset:" URLs (no Content-Type: bytes of unknown type). */
    static final class AssetEngine extends NativeKelvaneEngine {
        @Override
        public AssetResult getAssetBytes(String url) {
            if (!url.startsWith("asset:")) return null;
            byte[] bytes = url.substring(6).getBytes(StandardCharsets.UTF_8);
            return new AssetResult(bytes, bytes.length);
        }
    }

    static String fake(String settings) { return "data:application/x-fake,FAKE&" + settings; }

    public static void main(String[] args) {
        System.loadLibrary("bookengine_test_hooks");
        AssetEngine engine = new AssetEngine();
        engine.native_initEngine("Reader", "1.0");
        // Registered after the engine's own kinds, so the fake kind is asked
        // first.
        Hooks.fakeDocuments(false);
        checkLoading(engine);
        checkPasswords(engine);
        checkReload(engine);
        checkToc(engine);
        engine.native_closeEngine();
        Check.done("DocumentTest");
    }

    private static void checkLoading(AssetEngine engine) {
        engine.native_loadDocument(fake("pages=12.9&title=A Book&meta.creator=Someone"));
        Check.equal(12, engine.native_getPageCount(), "page count truncated");
        Check.equal("A Book", engine.native_getTitle(), "title");
        Check.equal("Someone", engine.native_getMetadata("creator", 0), "metadata");
        Check.equal(null, engine.native_getMetadata("creator", 1), "second value");
        Check.equal(null, engine.native_getMetadata("missing", 0), "missing metadata");
        Check.equal("application/x-fake", engine.native_getMetadata("kind", 0), "kind by type");
        Hooks.fakeLog();

        engine.native_loadDocument(fake("pages=2"));
        Check.equal(null, engine.native_getTitle(), "no DC.title");

        // Bytes without a type: PDF without EPUB; EPUB first with it. The
        // engine's own EPUB kind tries them; bytes that no kind accepts as
        // their own type are "not a recognised document".
        engine.native_loadDocument("asset:FAKE&pages=4");
        Check.equal("application/pdf", engine.native_getMetadata("kind", 0), "untyped: PDF");
        engine.native_enableEpubFormat();
        Hooks.fakeLog();
        Check.raises(9, "not a recognised document: asset:FAKE&pages=4",
                () -> engine.native_loadDocument("asset:FAKE&pages=4"), "untyped, EPUB on: EPUB kind");
        Check.equal("asked application/octet-stream no\nasked application/epub+zip no\n"
                + "document gone\n", Hooks.fakeLog(), "the types asked, in order; the old document goes");
        Hooks.fakeDocuments(true);
        engine.native_loadDocument("asset:FAKE&pages=4");
        Check.equal("application/epub+zip", engine.native_getMetadata("kind", 0), "EPUB first");
        // With a password only PDF is tried.
        engine.native_loadDocument("asset:FAKE&pages=4", "");
        Check.equal("application/pdf", engine.native_getMetadata("kind", 0), "password: PDF only");
        Hooks.fakeDocuments(false);
        // A new engine: EPUB off again, so untyped content goes to the fake PDF kind.
        engine.native_initEngine("Reader", "1.0");

        // A failed load leaves no document; the message lists the errors.
        Check.raises(9, "E_FAKE_BROKEN", () -> engine.native_loadDocument(
                fake("fail=1&error=E_FAKE_BROKEN")), "failed load");
        Check.raises(2, "Document not loaded", engine::native_getPageCount, "after a failed load");
        Check.raises(9, "not a recognised document: data:,plain", () -> engine.native_loadDocument("data:,plain"),
                "content no kind reads");
        // No stream: the PDF fallback still runs and finds no content; the
        // message says the URL could not be opened.
        Check.raises(9, "the document could not be opened: file:///no/such/partition",
                () -> engine.native_loadDocument("file:///no/such/partition"), "no stream");
        // "builtin://" exactly is the built-in XHTML document, a reflow
        // document of one page; with a path it is a resource.
        Hooks.fakeLog();
        engine.native_loadDocument("builtin://");
        Check.isTrue(Hooks.fakeLog().startsWith("asked application/xhtml+xml no\n"),
                "builtin document is XHTML");
        Check.equal(1, engine.native_getPageCount(), "builtin document pages");
        engine.native_closeDocument();
        Check.raises(9, null, () -> engine.native_loadDocument("builtin://x"), "builtin path");
        // A URL holding U+0000 names something else as a C text: refused.
        Check.raises(9, null, () -> engine.native_loadDocument(fake("pages=1") + "\u0000.png"),
                "URL with NUL");

        engine.native_loadDocument(fake("pages=3"));
        engine.native_closeDocument();
        Check.raises(2, "Document not loaded", engine::native_getTitle, "closed document");
    }

    private static void checkPasswords(AssetEngine engine) {
        String locked = fake("pages=1&password=open sesame");
        Check.raises(17, "E_FAKE_PASSWORD", () -> engine.native_loadDocument(locked), "none given");
        Check.raises(17, "E_FAKE_PASSWORD", () -> engine.native_loadDocument(locked, ""),
                "empty password is none");
        Hooks.fakeLog();
        Check.raises(18, "E_FAKE_PASSWORD", () -> engine.native_loadDocument(locked, "wrong"),
                "refused password");
        // The wrong answer was given once; the one nested request got none.
        Check.equal("asked application/x-fake yes\nload application/x-fake\npassword wrong\n"
                + "password (null)\ndocument gone\n", Hooks.fakeLog(), "one nested request");
        engine.native_loadDocument(locked, "open sesame");
        Check.equal(1, engine.native_getPageCount(), "right password");
        Check.raises(9, "E_FAKE_BROKEN", () -> engine.native_loadDocument(
                fake("fail=1&error=E_FAKE_BROKEN"), "pw"), "failure without a password request");
    }

    private static void checkReload(AssetEngine engine) {
        engine.native_loadDocument(fake("pages=5"));
        engine.native_reloadDocument();  // no layout: the document is opened again
        Check.equal(5, engine.native_getPageCount(), "reloaded without layout");
        engine.native_setupLayout(200, 300, 200, 300, 96, "", 14, 0xFFFFFFFF, 1, 2, 3, 4, false);
        Hooks.fakeLog();
        engine.native_reloadDocument();
        String log = Hooks.fakeLog();
        // The old layout's renderer went, then its document; the new layout
        // has the old settings.
        Check.isTrue(log.contains("document gone") && log.contains("font 14")
                && log.contains("viewport 200x300 1"), "reload rebuilt the layout: " + log);
        Check.equal(5, engine.native_getPageCount(), "reloaded");
        engine.native_closeDocument();
    }

    static final String RELEASED = "TOC item holds no native item (released, or not made by the engine)";

    private static void checkToc(AssetEngine engine) {
        engine.native_loadDocument(fake("pages=3"));
        Check.equal(null, engine.native_getTOCRoot(), "no table of contents");
        engine.native_loadDocument(fake("pages=3&toc=1"));
        NativeTOCItem root = engine.native_getTOCRoot();
        Check.equal("Contents", root.title, "root title");
        Check.equal(-1.0, root.position, "root without location");
        Check.equal(2, root.native_getTOCItemChildCount(), "children");
        NativeTOCItem two = root.native_getTOCItemChild(1);
        Check.equal("Two", two.title, "child title");
        Check.equal(1.0, two.position, "child position");
        Check.raises(2, "TOC item has no child 2 (children: 2)", () -> root.native_getTOCItemChild(2),
                "index at the count");
        Check.raises(2, "TOC item has no child -1 (children: 2)", () -> root.native_getTOCItemChild(-1),
                "negative index");
        // A released item is refused from then on; its children live on.
        root.native_releaseTOCItem();
        root.native_releaseTOCItem();
        Check.raises(2, RELEASED, root::native_getTOCItemChildCount, "count after release");
        Check.raises(2, RELEASED, () -> root.native_getTOCItemChild(0), "child after release");
        Check.equal(1, two.native_getTOCItemChildCount(), "child usable after its parent's release");
        NativeTOCItem twoA = two.native_getTOCItemChild(0);
        Check.equal(1.5, twoA.position, "grandchild");
        two.native_releaseTOCItem();
        twoA.native_releaseTOCItem();
        Check.equal(0, Hooks.fakeLiveTocItems(), "every native item released");

        // The whole tree in one call owns no native item.
        NativeTOCItem full = Hooks.fullToc(engine);
        Check.equal("Contents", full.title, "full tree root");
        List<NativeTOCItem> children = full.getChildren();
        Check.equal(2, children.size(), "full tree children");
        Check.equal("Two.A", children.get(1).getChildren().get(0).title, "full tree grandchild");
        Check.equal(0, Hooks.fakeLiveTocItems(), "full tree holds no native item");
        Check.raises(2, RELEASED, full::native_getTOCItemChildCount, "full tree item owns nothing");
        engine.native_closeDocument();
    }
}
