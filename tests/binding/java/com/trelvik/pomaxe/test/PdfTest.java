package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import com.trelvik.pomaxe.RectD;
import java.io.File;
import java.io.IOException;

/**
 * PDF files of the shared corpus opened through loadDocument: page count,
 * title, page size, the outline with its destination pages, page labels and
 * their positions, and the password codes of an encrypted file. The expected values are what pdfinfo
 * and qpdf read from the same files. A vector page painted through the binding agrees with mutool.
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
        checkPaintedPage(engine, folder, "transp-blendmodes.pdf");
        engine.native_closeEngine();
        Check.done("PdfTest");
    }

    /** Channels within this of mutool's count as agreeing, as in the engine's own page tests. */
    private static final int TOLERANCE = 40;

    /**
     * The first page painted through the binding at zoom 1 (premultiplied
     * pixels composited on white) against mutool draw at 72 dpi: at least
     * 97% of the pixels agree in every channel, as the engine's painter does
     * in its own page tests. Anti-aliasing differs at every edge.
     */
    private static void checkPaintedPage(NativeKelvaneEngine engine, File folder, String name)
            throws IOException, InterruptedException {
        File pdf = new File(folder, name);
        Process mutool;
        try {
            mutool = new ProcessBuilder("mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-F", "pnm", "-o", "-",
                    pdf.getPath(), "1").redirectError(ProcessBuilder.Redirect.DISCARD).start();
        } catch (IOException missing) {
            System.out.println("PdfTest: no mutool, " + name + " not compared");
            return;
        }
        byte[] pnm = mutool.getInputStream().readAllBytes();
        Check.equal(0, mutool.waitFor(), "mutool draw " + name);
        // P6 header: magic, width, height, maximum, each followed by one blank.
        String[] header = new String(pnm, 0, Math.min(pnm.length, 64), "ISO-8859-1").split("\\s+", 5);
        int width = Integer.parseInt(header[1]);
        int height = Integer.parseInt(header[2]);
        int offset = header[0].length() + header[1].length() + header[2].length() + header[3].length() + 4;

        engine.native_loadDocument(url(folder, name));
        engine.native_setupLayout(width, height, width, height, 72, false);
        // The engine's page is its whole pixels; mutool rounds the size up.
        RectD size = engine.native_getPageSize();
        int ourWidth = (int) (size.x1 - size.x0);
        int ourHeight = (int) (size.y1 - size.y0);
        BitmapBuffer page = engine.native_renderPDFPage(0, 0, 1.0);
        Check.equal(ourWidth * ourHeight, page.length, "painted " + ourWidth + " x " + ourHeight);
        if (page.length != ourWidth * ourHeight) return;
        int common = Math.min(width, ourWidth) * Math.min(height, ourHeight);
        int agreeing = 0;
        for (int y = 0; y < Math.min(height, ourHeight); y++) {
            for (int x = 0; x < Math.min(width, ourWidth); x++) {
                int pixel = page.pixels[y * ourWidth + x];
                int background = 255 - (pixel >>> 24);
                boolean agrees = true;
                for (int channel = 0; channel < 3; channel++) {
                    int ours = ((pixel >>> (16 - 8 * channel)) & 0xFF) + background;
                    int theirs = pnm[offset + 3 * (y * width + x) + channel] & 0xFF;
                    agrees &= Math.abs(ours - theirs) <= TOLERANCE;
                }
                if (agrees) agreeing++;
            }
        }
        double share = (double) agreeing / common;
        System.out.printf("PdfTest: %s: %.4f of the pixels agree with mutool%n", name, share);
        Check.isTrue(share >= 0.97, name + ": " + share + " of the pixels agree with mutool");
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
