package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.SearchResult;
import com.trelvik.pomaxe.Selection;
import java.io.File;
import java.util.Locale;

/**
 * What a reader reads of corpus books through the page positions of the
 * natives: every hit of a word, searched before the page count is known,
 * reads back as the word, and the search finds the word as often as the
 * book's chapters (read with the JDK's XML parser) hold it; every word
 * under a grid of points reads back whole; the text of a range is the
 * chapter's text between its positions, and a selected range reads back
 * as that text; the
 * pages of a right-to-left book begin where words begin; a bookmark comes
 * back to its page after the book is opened again and after a font change
 * and back, in a horizontal and a vertical book (whose last page begins
 * inside a bordered block carried over from the page before); a book whose
 * sheet sets its font size in points (a vertical one whose html element
 * sizes its columns) counts the same pages after its font size changes and
 * comes back. Arguments: the corpus folder, the tests' data
 * folder and a folder for the engine's faces (see ReflowTest).
 */
public final class BookTextTest {
    private static final int W = 600;
    private static final int H = 800;
    private static final int FONT = 12;

    /** Books and words searched in each (case folded). */
    private static final String[][] WORDS = {
        {"moby-dick.epub", "Starbuck", "Queequeg", "harpoon"},
        {"epub2-metamorphosis.epub", "Gregor", "sister", "Grete"},
        {"kusamakura-vertical.epub", "画工", "那美", "温泉"},
    };

    private static void open(NativeKelvaneEngine engine, String book, int font) {
        engine.native_loadDocument(book);
        engine.native_setupLayout(W, H, W, H, 96, "", font, -1, 0, 0, 0, 0, false);
    }

    private static String folded(String text) { return text == null ? null : text.toLowerCase(Locale.ROOT); }

    /** The hits of word from the start up to end; each one's text checked when `read`. */
    private static int hits(NativeKelvaneEngine engine, String what, String word, Location end, boolean read) {
        Location from = new Location(0, null);
        int hits = 0;
        for (SearchResult hit; (hit = engine.native_findText(from, end, 0, word)) != null && hit.found; hits++) {
            if (read) {
                Check.equal(folded(word), folded(engine.native_getText(hit.start.asDouble(), hit.end.asDouble())),
                        what + ": text of hit " + hits + " at " + hit.start.asDouble());
            }
            from = hit.end;
        }
        return hits;
    }

    /** How often `word` is in the book's text, case folded. */
    private static int occurrences(BookChapters book, String word) {
        String text = folded(book.text);
        int count = 0;
        for (int at = text.indexOf(folded(word)); at >= 0; at = text.indexOf(folded(word), at + word.length())) count++;
        return count;
    }

    /**
     * Before the count: every hit reads back, and the search to the end
     * finds each time the word is in the book's chapters; once counted it
     * finds the same.
     */
    private static void checkHits(NativeKelvaneEngine engine, File epub, String word) throws Exception {
        String book = ReflowTest.fileUrl(epub);
        String what = epub.getName() + " \"" + word + "\"";
        int inText = occurrences(BookChapters.of(epub), word);
        Check.isTrue(inText > 0, what + ": in the book's text");
        open(engine, book, FONT);
        Check.equal(inText, hits(engine, what, word, new Location(engine.native_getEndLocation(), null), true),
                what + ": hits before the count");
        int pages = engine.native_getPageCount();
        Check.equal((double) pages, Math.ceil(engine.native_getEndLocation()), what + ": end location once counted");
        Check.equal(inText, hits(engine, what, word, new Location(pages, null), false), what + ": hits once counted");
        engine.native_closeDocument();
    }

    private static boolean isWordChar(char c) { return Character.isLetterOrDigit(c); }

    /** Whether `word` is in `text` with no letter of a word on either side. */
    private static boolean wholeIn(String text, String word) {
        for (int at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
            int after = at + word.length();
            if ((at == 0 || !isWordChar(text.charAt(at - 1))) && (after == text.length() || !isWordChar(text.charAt(after)))) {
                return true;
            }
        }
        return false;
    }

    /** Each word selected at a point of a 5 x 15 grid reads back whole. */
    private static void checkGrid(NativeKelvaneEngine engine, String book, int[] pages) {
        open(engine, book, FONT);
        int count = engine.native_getPageCount();
        int words = 0;
        for (int page : pages) {
            if (page >= count) continue;
            String shown = engine.native_getText(Math.max(page - 1, 0), Math.min(page + 2, count));
            for (int row = 0; row < 15; row++) {
                for (int column = 0; column < 5; column++) {
                    int x = W * (2 * column + 1) / 10;
                    int y = H * (2 * row + 1) / 30;
                    Selection s = engine.native_selectWordAtPoint(page, x, y);
                    if (s == null || s.start == null || s.end == null) continue;
                    String word = engine.native_getText(s.start.asDouble(), s.end.asDouble());
                    String what = book + " page " + page + " word at " + x + "," + y + " \"" + word + "\"";
                    Check.isTrue(word != null && !word.isEmpty() && wholeIn(shown, word), what + " read back whole");
                    words++;
                }
            }
        }
        Check.isTrue(words > 20 * pages.length, book + ": words under the grid " + words);
        engine.native_closeDocument();
    }

    private static String text(NativeKelvaneEngine engine, double a, double b) {
        String text = engine.native_getText(a, b);
        return text == null ? "" : text;
    }

    /**
     * Page after page, the texts of a page's eighths, one after the other,
     * are the book's text from where the page before ended: each range
     * reads the chapter's characters between its two positions, none left
     * out and none read twice; a range selected reads back as its text;
     * the text of the whole book is its chapters'.
     */
    private static void checkRanges(NativeKelvaneEngine engine, File epub) throws Exception {
        open(engine, ReflowTest.fileUrl(epub), FONT);
        int pages = engine.native_getPageCount();
        BookChapters book = BookChapters.of(epub);
        for (int page = 0; page < pages; page++) {
            String what = epub.getName() + " page " + page;
            for (int k = 0; k < 8; k++) {
                book.read(text(engine, page + k / 8.0, page + (k + 1) / 8.0), what + " eighth " + k);
            }
            if (page % 7 != 3) continue;
            double a = page + 0.3;
            double b = page + 0.55;
            Selection s = engine.native_selectRange(a, b);
            Check.isTrue(s != null && s.start != null && s.end != null, what + ": a range selected");
            Check.equal(text(engine, a, b), text(engine, s.start.asDouble(), s.end.asDouble()),
                    what + ": the selected range's text");
        }
        book.expectEnd(epub.getName() + " read by eighths of pages");
        BookChapters whole = BookChapters.of(epub);
        whole.read(engine.native_getText(0, pages), epub.getName() + ": the text of the whole book");
        whole.expectEnd(epub.getName() + ": the text of the whole book");
        engine.native_closeDocument();
    }

    /**
     * The location of the first text down the middle of the screen that
     * shows `where` (a bookmark a reader makes there); null for none.
     */
    private static Location firstOnScreen(NativeKelvaneEngine engine, Location where) {
        for (int y = 10; y < H; y += 20) {
            Location at = engine.native_getLocationAtPoint(where, W / 2.0, y);
            if (at != null) return at;
        }
        return null;
    }

    /**
     * Each page of a right-to-left book begins where a word begins: its
     * first position is where its first text begins, not where that
     * text's leftmost letter (its last) is; its lines read from the right.
     */
    private static void checkPageStarts(NativeKelvaneEngine engine, String book, int pages) {
        open(engine, book, FONT);
        String before = "";
        for (int page = 0; page < pages; page++) {
            String shown = text(engine, page, page + 1);
            if (!shown.isEmpty() && !before.isEmpty()) {
                Check.isTrue(!Character.isLetter(before.charAt(before.length() - 1)) || !Character.isLetter(shown.charAt(0)),
                        book + ": page " + page + " begins inside a word: <" + shown.substring(0, Math.min(20, shown.length())) + ">");
            }
            if (!shown.isEmpty()) before = shown;
        }
        // A line read from right to left: the text at its right end comes
        // before the text at its left end (on most lines: a line may hold a
        // number or a Latin name).
        int lines = 0;
        int rightFirst = 0;
        for (int page = 3; page < 7; page++) {
            for (int y = 10; y < H; y += 40) {
                Location right = engine.native_getLocationAtPoint(new Location(page, null), W - 30, y);
                Location left = engine.native_getLocationAtPoint(new Location(page, null), 30, y);
                if (right == null || left == null || right.asDouble() == left.asDouble()) continue;
                lines++;
                if (right.asDouble() < left.asDouble()) rightFirst++;
            }
        }
        Check.isTrue(lines >= 8 && rightFirst * 3 > lines * 2,
                book + ": lines read from the right " + rightFirst + " of " + lines);
        engine.native_closeDocument();
    }

    /** Each bookmark shows the page it was made on, with the same location first down its middle. */
    private static void checkBookmarksBack(NativeKelvaneEngine engine, String what, Location[] marks, int[] pages) {
        for (int i = 0; i < marks.length; i++) {
            Location back = firstOnScreen(engine, new Location(0, marks[i].getBookmark()));
            Check.isTrue(back != null, what + ": bookmark of page " + pages[i] + " shown");
            Check.equal(marks[i].getBookmark(), back.getBookmark(), what + ": the bookmark of page " + pages[i] + " again");
            Check.equal(pages[i], (int) Math.floor(back.asDouble()), what + ": page of the bookmark of page " + pages[i]);
        }
    }

    /**
     * Bookmarks on 20 pages of a big book: back on their page after reopening and after a font change and back.
     * `grows`: the book takes more pages at a larger font (not one whose sheet sets its font size in points).
     */
    private static void checkBookmarks(NativeKelvaneEngine engine, String book, boolean grows) {
        open(engine, book, FONT);
        int count = engine.native_getPageCount();
        int[] pages = new int[20];
        Location[] marks = new Location[20];
        for (int i = 0; i < 20; i++) {
            pages[i] = i < 18 ? 1 + (count - 2) * i / 18 : count - 2 + (i - 18);
            // A page without text (a picture) takes the next one.
            while ((marks[i] = firstOnScreen(engine, new Location(pages[i], null))) == null && pages[i] + 1 < count) {
                pages[i]++;
            }
            Check.isTrue(marks[i] != null && marks[i].getBookmark() != null, book + ": bookmark on page " + pages[i]);
            Check.equal(pages[i], (int) Math.floor(marks[i].asDouble()), book + ": bookmark made on page " + pages[i]);
        }
        engine.native_closeDocument();
        open(engine, book, FONT);
        checkBookmarksBack(engine, book + " opened again", marks, pages);
        engine.native_setupLayout(W, H, W, H, 96, "", 18, -1, 0, 0, 0, 0, false);
        Check.isTrue(!grows || engine.native_getPageCount() > count, book + ": more pages at a larger font");
        engine.native_setupLayout(W, H, W, H, 96, "", FONT, -1, 0, 0, 0, 0, false);
        checkBookmarksBack(engine, book + " at a font size and back", marks, pages);
        Check.equal(count, engine.native_getPageCount(), book + ": the count at the font size again");
        engine.native_closeDocument();
    }

    /**
     * At two views, a book whose sheet sets its font size in points counts the pages it counted first at a
     * larger font size set through the font size native, and again back at the first one: each layout made
     * again holds the html element's box as the first one does.
     */
    private static void checkCountAtFontSizes(NativeKelvaneEngine engine, String book) {
        for (int[] view : new int[][] {{W, H}, {H, W}}) {
            String what = book + " at " + view[0] + "x" + view[1];
            engine.native_loadDocument(book);
            engine.native_setupLayout(view[0], view[1], view[0], view[1], 96, "", FONT, -1, 0, 0, 0, 0, false);
            int count = engine.native_getPageCount();
            engine.native_setFontSize(18);
            Check.equal(count, engine.native_getPageCount(), what + ": the pages at a larger font");
            engine.native_setFontSize(FONT);
            Check.equal(count, engine.native_getPageCount(), what + ": the pages at the font size again");
            engine.native_closeDocument();
        }
    }

    public static void main(String[] args) throws Exception {
        File corpus = new File(args[0], "epub");
        NativeKelvaneEngine engine = ReflowTest.bookEngine("BookTextTest", args);
        for (String[] words : WORDS) {
            for (int i = 1; i < words.length; i++) checkHits(engine, new File(corpus, words[0]), words[i]);
        }
        String moby = ReflowTest.fileUrl(new File(corpus, "moby-dick.epub"));
        checkGrid(engine, moby, new int[] {3, 40, 300});
        checkGrid(engine, ReflowTest.fileUrl(new File(corpus, "epub2-metamorphosis.epub")), new int[] {2, 30});
        checkRanges(engine, new File(corpus, "epub2-metamorphosis.epub"));
        checkPageStarts(engine, ReflowTest.fileUrl(new File(corpus, "israelsailing-hebrew.epub")), 40);
        checkBookmarks(engine, moby, true);
        String kusamakura = ReflowTest.fileUrl(new File(corpus, "kusamakura-vertical.epub"));
        checkBookmarks(engine, kusamakura, false);
        checkCountAtFontSizes(engine, kusamakura);
        engine.native_closeEngine();
        Check.done("BookTextTest");
    }
}
