package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import com.trelvik.pomaxe.RectD;
import java.io.File;

/**
 * PDF files of the shared corpus opened through loadDocument: page count,
 * title, page size, the outline with its destination pages, page labels and
 * their positions, and the password codes of an encrypted file. The expected values are what pdfinfo
 * and qpdf read from the same files.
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
        engine.native_closeEngine();
        Check.done("PdfTest");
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
        Check.raises(PASSWORD_NEEDED, null, () -> engine.native_loadDocument(url), "no password");
        Check.raises(PASSWORD_REFUSED, null, () -> engine.native_loadDocument(url, "wrong"), "wrong password");
        engine.native_loadDocument(url, "user2");
        Check.equal(30, engine.native_getPageCount(), "opened with the user password");
        engine.native_loadDocument(url, "owner2");
        Check.equal(30, engine.native_getPageCount(), "opened with the owner password");
    }
}
