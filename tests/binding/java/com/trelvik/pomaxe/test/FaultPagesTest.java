package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.RectD;
import java.io.File;

/**
 * Pages that each hold one fault real files showed, made by
 * tests/pdf/paint/fault_pages.py, painted through the natives into the
 * int[] and beside pdftoppm's and mutool's pages of the same file at the
 * same size: the page shows what both peers show, so that a word, a
 * picture or a colour left out, or a glyph drawn at another size, fails
 * it. Arguments: the generator and a folder for its files.
 */
public final class FaultPagesTest {
    /**
     * Page and dots per inch: a fill in an ICCBased space without N; a
     * strike-out that replies to a caret as a group; glyphs of a CID-keyed
     * CFF font whose Font DICT has no FontMatrix; a picture of 4982 x 4003
     * samples drawn over most of a large page (at 150 dpi, where it is not
     * reduced before it is painted).
     */
    private static final String[][] PAGES = {
        {"fault-icc-without-n", "72"},
        {"fault-strike-out-reply-group", "72"},
        {"fault-cff-fd-without-matrix", "72"},
        {"fault-picture-4982-drawn-large", "150"},
    };
    /** The shares of the peer's ink missing, of the engine's extra, and of ink in other colours allowed. */
    private static final double MISSING = 0.02;
    private static final double EXTRA = 0.02;
    private static final double COLOUR_OFF = 0.03;

    private static void checkPage(NativeKelvaneEngine engine, File pdf, int dpi) throws Exception {
        engine.native_loadDocument(ReflowTest.fileUrl(pdf));
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        // The page's whole pixels at the zoom of `dpi`; the peers round its size up.
        double zoom = dpi / 72.0;
        RectD size = engine.native_getPageSize();
        int width = (int) ((size.x1 - size.x0) * zoom);
        int height = (int) ((size.y1 - size.y0) * zoom);
        BitmapBuffer page = engine.native_renderPDFPage(0, 0, zoom);
        Check.equal(width * height, page.length, pdf.getName() + " painted " + width + " x " + height);
        PeerPage ours = PeerPage.ofEngine(page, width, height);
        engine.native_closeDocument();
        for (String peer : new String[] {"pdftoppm", "mutool"}) {
            PeerPage theirs = PeerPage.draw(peer, pdf, 1, dpi);
            if (theirs == null) continue;
            ours.expectLike(theirs, pdf.getName() + " at " + dpi + " dpi beside " + peer, MISSING, EXTRA, COLOUR_OFF);
        }
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[1]);
        Process generator = new ProcessBuilder("python3", args[0], folder.getPath())
                .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        Check.equal(0, generator.waitFor(), "the generator's exit status");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("FaultPagesTest", "1.0");
        for (String[] page : PAGES) {
            checkPage(engine, new File(folder, page[0] + ".pdf"), Integer.parseInt(page[1]));
        }
        engine.native_closeEngine();
        Check.done("FaultPagesTest");
    }
}
