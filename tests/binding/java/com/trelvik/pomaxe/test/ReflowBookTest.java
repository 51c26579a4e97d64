package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.io.File;

/**
 * Pages of real books through the natives, as a reader reads them: the
 * text of every page, page after page, is the book's text (its chapters
 * read with the JDK's XML parser) from where the page before ended, to the
 * book's end; and the same page painted into the engine's int[] and into a
 * bitmap gives the same pixels, with ink on it. A horizontal book, a
 * vertical one and a right-to-left one. (Chapters at two view sizes are
 * ReflowTest's.)
 */
public final class ReflowBookTest {
    private static final int W = 600;
    private static final int H = 800;

    private static void checkBook(NativeKelvaneEngine engine, File epub) throws Exception {
        engine.native_loadDocument(ReflowTest.fileUrl(epub));
        engine.native_setupLayout(W, H, W, H, 96, "", 12, -1, 0, 0, 0, 0, false);
        int pages = engine.native_getPageCount();
        String book = epub.getName() + " at " + W + "x" + H;
        Check.isTrue(pages > 3, book + ": pages " + pages);
        BookChapters chapters = BookChapters.of(epub);
        for (int page = 0; page < pages; page++) {
            chapters.read(engine.native_getText(page, page + 1), book + " page " + page);
        }
        chapters.expectEnd(book + " read page by page");
        for (int page : new int[] {0, 1, pages / 2, pages - 1}) {
            String what = book + " page " + page;
            int[] pixels = engine.native_renderPage(page, 0).pixels;
            Check.equal(0, ReflowTest.bitmapDifferences(engine, page, pixels, W, H),
                    what + ": bitmap pixels that differ from the int[] ones");
            int inked = 0;
            for (int p : pixels) {
                if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 160) inked++;
            }
            Check.isTrue(inked > 50, what + ": inked pixels " + inked);
        }
        engine.native_closeDocument();
    }

    public static void main(String[] args) throws Exception {
        File corpus = new File(args[0], "epub");
        NativeKelvaneEngine engine = ReflowTest.bookEngine("ReflowBookTest", args);
        for (String name : new String[] {"moby-dick.epub", "kusamakura-vertical.epub", "israelsailing-hebrew.epub"}) {
            checkBook(engine, new File(corpus, name));
        }
        engine.native_closeEngine();
        Check.done("ReflowBookTest");
    }
}
