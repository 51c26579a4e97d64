package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import java.io.File;
import java.util.Arrays;

/**
 * Every book of the corpus at two settings, which between them take two view
 * sizes and two font sizes: the page count, the pages that show, next and
 * previous page, and the page names agree with each other, and the count
 * stays what it was once every page was shown; page after page, the text
 * of each page goes on from where the one before ended in the book's
 * chapters (read with the JDK's XML parser), to the book's end. (Every
 * book laid out four times took a quarter of an hour under the
 * sanitizers.) Before the count, a late page of a book shows without every
 * chapter laid out.
 */
public final class NavigationTest {
    /** View width, height and font size. */
    private static final int[][] SETTINGS = {{600, 800, 12}, {1024, 768, 18}};
    /** Books whose late page was rendered before their count. */
    private static int lateRenders = 0;

    /**
     * The page at the book's end rendered first lays out the chapter it falls
     * in, not every chapter (a short book is counted whole at its first
     * position, so it is left out).
     */
    private static void checkLatePage(NativeKelvaneEngine engine, String what, int w, int h) {
        final double end = Math.floor(Hooks.bookEstimatedEnd());
        if (Hooks.bookChaptersAllCounted() || end < 1) return;
        Check.isTrue(engine.native_renderPage(end, 0).pixels.length == w * h, what + " renders late page " + end);
        Check.isTrue(!Hooks.bookChaptersAllCounted(), what + ": late page " + end + " laid out every chapter");
        lateRenders++;
    }

    private static void checkBook(NativeKelvaneEngine engine, File epub, int w, int h, int font) throws Exception {
        String book = ReflowTest.fileUrl(epub);
        String what = epub.getName() + " at " + w + "x" + h + " font " + font;
        try {
            engine.native_loadDocument(book);
        } catch (POMAXEException e) {
            return;  // a book that cannot be opened has no pages (LoadTest's)
        }
        engine.native_setupLayout(w, h, w, h, 96, "", font, -1, 0, 0, 0, 0, false);
        checkLatePage(engine, what, w, h);
        final int pages = engine.native_getPageCount();
        if (pages == 0) {
            // A book that could not be read has no page to show.
            Check.raises(6, null, () -> engine.native_renderPage(0, 0), what + ": page 0 of none");
            engine.native_closeDocument();
            return;
        }
        // A book numbers its pages from 1, or its page list names each page
        // by the printed page it shows.
        String[] names = new String[pages];
        boolean numbered = true;
        for (int page = 0; page < pages; page++) {
            names[page] = engine.native_getPageName(page + 0.5);
            numbered = numbered && String.valueOf(page + 1).equals(names[page]);
        }
        Check.equal(0.0, engine.native_getStartLocation(), what + ": start location");
        Check.equal(pages - 1.0, engine.native_findPageLocation(pages - 1, 0), what + ": last page");
        BookChapters chapters = BookChapters.of(epub);
        for (int page = 0; page < pages; page++) {
            // Each page's text goes on from where the page before ended.
            chapters.read(engine.native_getText(page, page + 1), what + " page " + page);
            // The screen after (before) the one at each location begins at
            // the next (previous) location.
            String at = what + " page " + page;
            if (page + 1 < pages) {
                Check.equal(page + 1.0, engine.native_nextPageLocation(page), at + ": next page");
            } else {
                Check.raises(6, null, () -> engine.native_nextPageLocation(pages - 1), at + ": next of the last");
            }
            if (page > 0) Check.equal(page - 1.0, engine.native_findPageLocation(page, -1), at + ": previous page");
            // Each page's name leads back to it; a printed page's name leads
            // to the page it begins on, at or before each page that shows it
            // (only pages before the first printed page have none).
            String name = names[page];
            if (numbered) {
                Check.equal((double) page, engine.native_getPagePosition(name), at + ": page named " + name);
            } else if (name == null) {
                Check.isTrue(page == 0 || names[page - 1] == null, at + ": no name after a named page");
            } else {
                double begins = engine.native_getPagePosition(name);
                Check.isTrue(begins >= 0 && begins <= page && begins == Math.floor(begins),
                             at + ": printed page " + name + " begins on page " + begins);
            }
        }
        chapters.expectEnd(what + " read page by page");
        for (int page : new int[] {0, pages / 2, pages - 1}) {
            Check.isTrue(engine.native_renderPage(page, 0).pixels.length == w * h, what + " renders page " + page);
        }
        Check.raises(6, null, () -> engine.native_renderPage(pages, 0), what + ": page past the count");
        Check.raises(6, null, () -> engine.native_renderPage(pages - 1, 1), what + ": screen past the last");
        Check.equal(pages, engine.native_getPageCount(), what + ": count once every page was shown");
        Check.equal(null, engine.native_getPageName(pages), what + ": name past the last page");
        // A number past the count names no page of a book whose pages are
        // numbered; a book's page list names its printed pages instead.
        String past = numbered ? String.valueOf(pages + 1) : "999999";
        for (String none : new String[] {"0", past, "999999", "i", "1x"}) {
            Check.equal(-1.0, engine.native_getPagePosition(none), what + ": position of page " + none);
        }
        engine.native_closeDocument();
    }

    public static void main(String[] args) throws Exception {
        File corpus = new File(args[0], "epub");
        File faces = ReflowTest.faces(new File(args[1]), new File(args[2]));
        // The test copy of the library: its hooks tell whether every chapter
        // of a book was counted.
        System.loadLibrary("bookengine_test_hooks");
        NativeKelvaneEngine engine = new ReflowTest.FolderAssets(faces);
        engine.native_initEngine("NavigationTest", "1.0");
        engine.native_enableEpubFormat();
        String[] names = corpus.list((dir, name) -> name.endsWith(".epub"));
        Arrays.sort(names);
        for (String name : names) {
            for (int[] setting : SETTINGS) checkBook(engine, new File(corpus, name), setting[0], setting[1], setting[2]);
        }
        engine.native_closeEngine();
        Check.isTrue(lateRenders > 0, "some book rendered a late page before its count");
        Check.done("NavigationTest");
    }
}
