package com.trelvik.pomaxe.test;

import android.util.SparseArray;
import com.trelvik.pomaxe.Annot;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.Box;
import com.trelvik.pomaxe.LinkInfo;
import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.SearchResult;
import com.trelvik.pomaxe.SearchTextBoxes;
import com.trelvik.pomaxe.Selection;
import java.io.File;
import java.io.IOException;
import java.lang.reflect.Field;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Search, text, selection, highlights, links and hit tests of corpus PDF
 * files through the natives. Hit counts are those of pdftotext and grep on
 * the same file, word boxes those of pdftotext -bbox (points from the top
 * left, which is the view of a page laid out at its own size).
 */
public final class InteractionTest {
    private static final int USER = 1;
    private static final int SEARCH = 3;
    /** Caret edges within this many units of pdftotext's word boxes agree. */
    private static final double SLACK = 2.0;

    /** A word of pdftotext -bbox: its box and text. */
    private record Word(double x0, double y0, double x1, double y1, String text) {
        int cx() { return (int) ((x0 + x1) / 2); }
        int cy() { return (int) ((y0 + y1) / 2); }
    }

    /** An engine whose searches stop at the first question. */
    private static final class CancellingEngine extends NativeKelvaneEngine {
        int asked;

        @Override
        public boolean canContinueSearch() {
            asked++;
            return false;
        }
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        File text = new File(folder, "font-type1-pdflatex-4-pages.pdf");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("InteractionTest", "1.0");
        engine.native_loadDocument(url(text));
        engine.native_setupLayout(596, 842, 596, 842, 72, false);
        List<Word> words = words(text);
        checkSearch(engine, text);
        checkSearchFlags(engine, text);
        checkText(engine, text);
        checkSearchBoxes(engine, words);
        checkHitTests(engine, words);
        checkSelection(engine, words);
        checkHighlights(engine, words);
        checkHighlightTypes(engine, words);
        checkAnnotations(engine, url(text), url(new File(args[1], "epub/minimal.epub")));
        checkLinks(engine, folder);
        engine.native_closeEngine();

        CancellingEngine cancelling = new CancellingEngine();
        cancelling.native_initEngine("InteractionTest", "1.0");
        cancelling.native_loadDocument(url(text));
        SearchResult stopped = cancelling.native_findText(new Location(0, null), new Location(3, null), 0, "nonsense");
        Check.isTrue(cancelling.asked >= 1, "a search asks canContinueSearch");
        Check.isTrue(stopped == null || !stopped.found, "a cancelled search finds nothing");
        Check.equal(1, cancelling.asked, "a cancelled search stops at the first answer");
        cancelling.native_closeEngine();
        Check.done("InteractionTest");
    }

    private static String url(File file) {
        return "file://" + file.getAbsoluteFile().toURI().getRawPath();
    }

    private static String run(String... command) throws IOException, InterruptedException {
        Process process = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.DISCARD).start();
        String out = new String(process.getInputStream().readAllBytes(), "UTF-8");
        Check.equal(0, process.waitFor(), String.join(" ", command));
        return out;
    }

    private static List<Word> words(File pdf) throws IOException, InterruptedException {
        String xml = run("pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.getPath(), "-");
        Matcher m = Pattern.compile("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>")
                .matcher(xml);
        List<Word> out = new ArrayList<>();
        while (m.find()) {
            out.add(new Word(Double.parseDouble(m.group(1)), Double.parseDouble(m.group(2)),
                    Double.parseDouble(m.group(3)), Double.parseDouble(m.group(4)), m.group(5)));
        }
        Check.isTrue(out.size() > 100, "pdftotext words of page 1");
        return out;
    }

    private static Word word(List<Word> words, String text) {
        for (Word w : words) {
            if (w.text.equals(text)) return w;
        }
        throw new AssertionError("no word " + text);
    }

    private static void near(double expected, double actual, String what) {
        Check.isTrue(Math.abs(expected - actual) <= SLACK, what + ": " + actual + " against " + expected);
    }

    /** Every hit of a word, one search after the other, against grep -o -i. */
    private static void checkSearch(NativeKelvaneEngine engine, File pdf) throws Exception {
        for (String needle : new String[] {"information", "text", "nonsense"}) {
            String plain = run("pdftotext", pdf.getPath(), "-").toLowerCase();
            int expected = 0;
            for (int at = plain.indexOf(needle); at >= 0; at = plain.indexOf(needle, at + needle.length())) expected++;
            Location from = new Location(0, null);
            Location end = new Location(4, null);
            int hits = 0;
            while (true) {
                SearchResult result = engine.native_findText(from, end, 0, needle);
                Check.isTrue(result != null, "search result");
                if (!result.found) {
                    Check.isTrue(result.start == null && result.end == null && result.text == null, "nothing found: nulls");
                    break;
                }
                Check.isTrue(result.text == null, "findText without limits has no context");
                hits++;
                from = result.end;
                if (hits > 1000) break;
            }
            Check.equal(expected, hits, "hits of " + needle);
        }
        SearchResult withContext = engine.native_findText(new Location(0, null), new Location(4, null), 0,
                "information", 6, 60);
        Check.isTrue(withContext != null && withContext.found, "found with context");
        Check.isTrue(withContext.text.toLowerCase().contains("information"), "context holds the hit: " + withContext.text);
        Check.isTrue(withContext.text.length() <= 60 * 2 + "information".length(), "context within its limits");
        Check.isTrue(withContext.text.indexOf('\n') < 0 && withContext.text.indexOf('\r') < 0, "no line break in the context");
        Check.isTrue(!withContext.text.startsWith(" "), "no leading blank");
    }

    private static final int MATCH_CASE = 1;
    private static final int BACKWARDS = 2;
    private static final int WHOLE_WORDS = 4;
    private static final int WRAP = 8;
    private static final int FOLD_ACCENTS = 16;

    /** The hits of a search walked from one end of the document to the other. */
    private static int hits(NativeKelvaneEngine engine, String needle, int flags) {
      boolean backwards = (flags & BACKWARDS) != 0;
      Location first = new Location(0, null);
      Location last = new Location(4, null);
      Location from = backwards ? last : first;
      int hits = 0;
      while (hits <= 1000) {
        SearchResult result = engine.native_findText(from, backwards ? first : last, flags, needle);
        if (result == null || !result.found)
          break;
        hits++;
        from = backwards ? result.start : result.end;
      }
      return hits;
    }

    /** Occurrences in pdftotext's text, as words when `whole`. */
    private static int occurrences(String text, String needle, boolean matchCase, boolean whole) {
      String edge = whole ? "(?<![\\p{L}\\p{N}\\p{M}'])" : "";
      String end = whole ? "(?![\\p{L}\\p{N}\\p{M}'])" : "";
      Matcher m = Pattern
                      .compile(edge + Pattern.quote(needle) + end,
                          matchCase ? 0 : Pattern.CASE_INSENSITIVE | Pattern.UNICODE_CASE)
                      .matcher(text);
      int n = 0;
      while (m.find()) n++;
      return n;
    }

    /** Every flag, both directions, against pdftotext's occurrences. */
    private static void checkSearchFlags(NativeKelvaneEngine engine, File pdf) throws Exception {
      String text = run("pdftotext", pdf.getPath(), "-");
      for (String needle : new String[] {"is", "text", "Text", "information", "the"}) {
        for (int flags : new int[] {0, MATCH_CASE, WHOLE_WORDS, MATCH_CASE | WHOLE_WORDS}) {
          int want = occurrences(text, needle, (flags & MATCH_CASE) != 0, (flags & WHOLE_WORDS) != 0);
          String what = needle + " with flags " + flags;
          Check.equal(want, hits(engine, needle, flags), what + " forwards");
          Check.equal(want, hits(engine, needle, flags | BACKWARDS), what + " backwards");
        }
      }
      int plain = hits(engine, "information", 0);
      Check.isTrue(plain > 0, "information found");
      Check.equal(0, hits(engine, "\u00EDnformation", 0), "an accent must match without folding");
      Check.equal(plain, hits(engine, "\u00EDnformation", FOLD_ACCENTS), "accents folded");
      // Wrapping from past the last hit goes round to the first.
      Location first = new Location(0, null);
      SearchResult opening = engine.native_findText(first, new Location(4, null), 0, "information");
      SearchResult closing = engine.native_findText(new Location(4, null), first, BACKWARDS, "information");
      SearchResult round = engine.native_findText(closing.end, closing.end, WRAP, "information");
      Check.isTrue(round != null && round.found, "a wrapping search finds a hit");
      Check.equal(opening.start.getBookmark(), round.start.getBookmark(), "it wraps to the first hit");
    }

    private static String squeeze(String text) {
        return text.replaceAll("\\s+", " ").trim();
    }

    private static void checkText(NativeKelvaneEngine engine, File pdf) throws Exception {
        String page = engine.native_getText(0, 1);
        Check.equal(squeeze(run("pdftotext", "-f", "1", "-l", "1", pdf.getPath(), "-")), squeeze(page), "text of page 1");
        Check.equal(page, engine.native_getText(1, 0), "either order");
        Check.equal("Hello, here is some ", engine.native_getTextAfter(0, 5, 1000), "five words after the start");
        Check.equal("llo", engine.native_getTextAfter(0, 10, 3), "a first word longer than the limit");
        String last = engine.native_getTextAfter(3, 100000, 1000000);
        String lastPage = squeeze(run("pdftotext", "-f", "4", "-l", "4", pdf.getPath(), "-"));
        Check.equal(lastPage, squeeze(last), "the last page's text to the document's end");
    }

    private static void checkSearchBoxes(NativeKelvaneEngine engine, List<Word> words) {
        SearchTextBoxes boxes = engine.native_getSearchTextBoxes(new Location(0, null), "without");
        Check.isTrue(boxes != null && boxes.boxes.length == 1, "one box for a word on one line");
        Word without = word(words, "without");
        near(without.x0, boxes.boxes[0].x0, "search box left");
        near(without.x1, boxes.boxes[0].x1, "search box right");
        Check.isTrue(engine.native_getSearchTextBoxes(new Location(0, null), "zzzqqq") == null, "no boxes for no hit");
        SearchTextBoxes second = engine.native_getSearchTextBoxes(new Location(1, null), "without");
        Check.isTrue(second != null && (int) second.start.asDouble() == 1, "a hit on the screen of the start location");
    }

    private static void checkHitTests(NativeKelvaneEngine engine, List<Word> words) {
        Word here = word(words, "here");
        Location at = engine.native_getLocationAtPoint(new Location(0, null), here.cx(), here.cy());
        Check.isTrue(at != null && at.getBookmark().startsWith("#pdfloc("), "location at a word");
        // Four units right of a word's end: the point 6 units left hits it.
        Location beside = engine.native_getLocationAtPoint(new Location(0, null), here.x1 + 2, here.cy());
        Check.isTrue(beside != null, "a probe point beside the word");
        Check.isTrue(engine.native_getLocationAtPoint(new Location(0, null), 20, 20) == null, "nothing in the margin");
        Word is = word(words, "is");
        Box[] boxes = engine.native_getBoxesFromPointToPoint(0, here.cx(), here.cy(), is.cx(), is.cy());
        Check.isTrue(boxes.length == 1, "boxes from point to point on one line");
        // A box per line of the page: more Java objects than a native's
        // frame holds unless each is let go once stored.
        Word last = words.get(words.size() - 1);
        Box[] page = engine.native_getBoxesFromPointToPoint(0, here.cx(), here.cy(), last.cx(), last.cy());
        Check.isTrue(page.length > 32, "a box per line: " + page.length);
        Check.isTrue(page[page.length - 1].rect.y0 > page[0].rect.y0, "boxes in reading order");
    }

    private static void checkSelection(NativeKelvaneEngine engine, List<Word> words) {
        Word some = word(words, "some");
        Selection tap = engine.native_selectWordAtPoint(0, some.cx(), some.cy());
        Check.isTrue(tap != null && tap.first != null && tap.second != null, "a word selected");
        near(some.x0, tap.first.x0, "selection start at the word start");
        near(some.x1, tap.second.x1, "selection end at the word end");
        Word meaning = word(words, "meaning.");
        Selection stop = engine.native_selectWordAtPoint(0, (int) meaning.x0 + 3, meaning.cy());
        near(meaning.x0, stop.first.x0, "word before a full stop: start");
        Check.isTrue(stop.second.x1 < meaning.x1 - 1, "the full stop is not selected");

        // Every word of the page reads back through the page positions of
        // the selection's ends (punctuation around it is not selected),
        // the page number that opens the last line too.
        int read = 0;
        for (Word w : words) {
          String bare = w.text.replaceAll("^[^\\p{L}\\p{N}]+|[^\\p{L}\\p{N}]+$", "");
          if (bare.isEmpty() || !bare.matches("[\\p{L}\\p{N}']+"))
            continue;
          Selection tapped = engine.native_selectWordAtPoint(0, w.cx(), w.cy());
          Check.isTrue(tapped != null, "a word at " + w.text);
          Check.equal(
              bare, engine.native_getText(tapped.start.asDouble(), tapped.end.asDouble()), "the text of " + w.text);
          Check.isTrue(tapped.start.asDouble() < tapped.end.asDouble(), "a word's ends have distinct positions");
          Check.equal(0, (int) tapped.end.asDouble(), "the word's end stays on its page");
          read++;
        }
        Check.isTrue(read > 100, "words read back: " + read);

        // Dragging the right end to a later word grows to that word's end.
        Selection start = engine.native_selectWordAtPoint(0, some.cx(), some.cy());
        Word without = word(words, "without");
        Selection grown = engine.native_moveSelectionRightEndTo(without.cx(), without.cy());
        near(some.x0, grown.first.x0, "dragged selection keeps its start");
        near(without.x1, grown.second.x1, "right end snaps to the word's end");
        Selection again = engine.native_moveSelectionRightEndTo(without.cx(), without.cy());
        Check.equal(grown.second.x1, again.second.x1, "the same drag twice changes nothing");
        // The left end moved right inside the selection does not snap.
        Word text = word(words, "text");
        Selection shrunk = engine.native_moveSelectionLeftEndTo(text.cx(), text.cy());
        Check.isTrue(shrunk.first.x0 > text.x0 + 1 && shrunk.first.x0 < text.x1, "left end at the point: " + shrunk.first.x0);
        Check.equal(start.first.y0, shrunk.first.y0, "same line");

        Selection page = engine.native_selectRange(0, 1);
        Check.isTrue(page != null, "a range on the current screen");
        near(words.get(0).x0, page.first.x0, "range starts at the page's first word");
        Check.isTrue(engine.native_clearSelection() == null, "cleared");
        Check.isTrue(engine.native_getLastSelection() == null, "nothing selected after clearing");
    }

    private static void checkHighlights(NativeKelvaneEngine engine, List<Word> words) {
        Word some = word(words, "some");
        Word here = word(words, "here");
        Selection word = engine.native_selectWordAtPoint(0, some.cx(), some.cy());
        Selection other = engine.native_selectWordAtPoint(0, here.cx(), here.cy());
        int user = addTwoHighlights(engine, word, other, SEARCH);
        Check.equal(-1, engine.native_addHighlight(4, word.start, word.end), "type 4 refused");
        // A user highlight added before the selection moves the selection's
        // place in the list: clearing it must still remove the selection.
        engine.native_setHighlightColor(USER, user, 0x445566);
        Word without = word(words, "without");
        engine.native_selectWordAtPoint(0, without.cx(), without.cy());
        Word hello = word(words, "Hello,");
        Selection first = engine.native_selectWordAtPoint(0, hello.cx(), hello.cy());
        engine.native_selectWordAtPoint(0, without.cx(), without.cy());
        int early = engine.native_addHighlight(USER, first.start, first.end);
        Check.equal(0, early, "the earliest highlight comes first");
        engine.native_setHighlightColor(USER, early, 0x112233);
        Check.equal(3, engine.native_getHighlightCount(USER), "two user highlights and the selection");
        engine.native_clearSelection();
        Check.equal(2, engine.native_getHighlightCount(USER), "clearing removes the selection only");
        Check.equal(0x112233, engine.native_getHighlightColor(USER, 0), "the user's first highlight stays");
        Check.equal(0x445566, engine.native_getHighlightColor(USER, 1), "the user's second highlight stays");
        // A tap elsewhere moves the selection and leaves the user's alone.
        engine.native_selectWordAtPoint(0, without.cx(), without.cy());
        engine.native_selectWordAtPoint(0, here.cx(), here.cy());
        Check.equal(3, engine.native_getHighlightCount(USER), "a tap keeps the user's highlights");
        engine.native_clearSelection();
        engine.native_setHighlightColor(USER, 1, 0xCBCBF9);

        // Painted by multiply: the paper under a highlight takes its colour,
        // the text under it stays darker than the highlight.
        engine.native_removeAllHighlights(SEARCH);
        BitmapBuffer painted = engine.native_renderPDFPage(0, 0, 1.0);
        int width = (int) Math.round(Math.sqrt(painted.length * 596.0 / 842.0));
        int darkest = 255;
        int paper = 0;
        for (int y = (int) some.y0 + 1; y < (int) some.y1; y++) {
            for (int x = (int) some.x0 + 1; x < (int) some.x1; x++) {
                int pixel = painted.pixels[y * width + x];
                int red = (pixel >>> 16) & 0xFF;
                darkest = Math.min(darkest, red);
                if ((pixel & 0xFFFFFF) == 0xCBCBF9) paper++;
            }
        }
        Check.isTrue(paper > 0, "paper under the highlight takes its colour");
        Check.isTrue(darkest < 0x60, "text under the highlight stays dark: " + darkest);
        engine.native_removeHighlight(USER, 0);
        Check.equal(1, engine.native_getHighlightCount(USER), "one removed");
        engine.native_removeAllHighlights(USER);
        Check.equal(0, engine.native_getHighlightCount(USER), "all removed");
    }

    /** Pixels of colour `rgb` in a box of page 0 painted at its own size. */
    private static int pixelsOf(NativeKelvaneEngine engine, int rgb, double x0, double y0, double x1, double y1) {
        BitmapBuffer painted = engine.native_renderPDFPage(0, 0, 1.0);
        int width = (int) Math.round(Math.sqrt(painted.length * 596.0 / 842.0));
        int count = 0;
        for (int y = (int) y0; y < (int) y1; y++) {
            for (int x = (int) x0; x < (int) x1; x++) {
                if ((painted.pixels[y * width + x] & 0xFFFFFF) == rgb) count++;
            }
        }
        return count;
    }

    /**
     * A highlight of each type over one word: types 1 and 3 paint the paper
     * of the word's box in their colours and nothing beside it; types 0 and
     * 2 take none.
     */
    private static void checkHighlightTypes(NativeKelvaneEngine engine, List<Word> words) {
        Word without = word(words, "without");
        Selection word = engine.native_selectWordAtPoint(0, without.cx(), without.cy());
        engine.native_clearSelection();
        int[] colours = {0x102030, 0xF0E020, 0x20F0E0, 0xE020F0};
        for (int type = 0; type < 4; type++) {
            for (int t = 0; t < 4; t++) engine.native_removeAllHighlights(t);
            engine.native_setDefaultHighlightColor(type, colours[type]);
            int index = engine.native_addHighlight(type, word.start, word.end);
            boolean takes = type == 1 || type == 3;
            Check.equal(takes ? 0 : -1, index, "highlight of type " + type);
            Check.equal(takes ? 1 : 0, engine.native_getHighlightCount(type), "highlights of type " + type);
            int inside = pixelsOf(engine, colours[type], without.x0, without.y0, without.x1, without.y1);
            int area = (int) ((without.x1 - without.x0) * (without.y1 - without.y0));
            if (takes) {
                Check.isTrue(inside > area / 3, "type " + type + " paints the word's paper: " + inside + " of " + area);
            } else {
                Check.equal(0, inside, "type " + type + " paints nothing");
            }
            Check.equal(0, pixelsOf(engine, colours[type], without.x1 + 4, without.y0, without.x1 + 40, without.y1),
                    "type " + type + " paints nothing beside the word");
        }
        for (int t = 0; t < 4; t++) engine.native_removeAllHighlights(t);
        engine.native_setDefaultHighlightColor(1, 0xCBCBF9);
        engine.native_setDefaultHighlightColor(3, 0xCBF9CB);
    }

    /**
     * With the selection (the last word selected) shown as a type-1
     * highlight, adds a user highlight over `word` and one of `otherType`
     * over `other` and checks their default colours; the user's index.
     */
    static int addTwoHighlights(NativeKelvaneEngine engine, Selection word, Selection other, int otherType) {
        // The selection is a type-1 highlight: the user's go in the same list.
        Check.equal(1, engine.native_getHighlightCount(USER), "the selection's highlight");
        int user = engine.native_addHighlight(USER, word.start, word.end);
        Check.isTrue(user >= 0, "a user highlight");
        Check.equal(0xCBCBF9, engine.native_getHighlightColor(USER, user), "user highlight colour");
        int hit = engine.native_addHighlight(otherType, other.start, other.end);
        Check.equal(0xCBF9CB, engine.native_getHighlightColor(otherType, hit), "the other list's colour");
        return user;
    }

    /** An Annot whose native address is `address` (as a forged object has it). */
    static Annot withAddress(long address) throws ReflectiveOperationException {
        Annot annot = new Annot();
        Field field = Annot.class.getDeclaredField("_ptr");
        field.setAccessible(true);
        field.setLong(annot, address);
        return annot;
    }

    /**
     * Annot addresses are used only while they name a live annotation of the
     * open document; any other is refused (POMAXEException 21), and so is
     * every annotation call on a document without annotations.
     */
    private static void checkAnnotations(NativeKelvaneEngine engine, String pdf, String epub) throws Exception {
        engine.native_loadDocument(pdf);
        engine.native_setupLayout(596, 842, 596, 842, 72, false);
        Check.isTrue(engine.native_hitTestForAnnotation(300, 300, 1) == null, "a page without annotations");
        SparseArray properties = new SparseArray();
        properties.put(31, 0);
        SparseArray rect = new SparseArray();
        rect.put(26, 500f);
        rect.put(27, 300f);
        rect.put(28, 518f);
        rect.put(29, 318f);
        properties.put(1, rect);
        Annot note = engine.native_createAnnot(1, properties);
        Check.isTrue(note != null, "a note");
        Check.equal(1, (Integer) engine.native_getAnnotParam(note, 16).get(16), "the note's page");
        for (long junk : new long[] {0x12345678L, -8L, 1L}) {
            Annot forged = withAddress(junk);
            Check.raises(21, null, () -> engine.native_getAnnotParam(forged, 0), "junk address read");
            Check.raises(21, null, () -> engine.native_getAnnotParams(forged), "junk address read all");
            Check.raises(21, null, () -> engine.native_setAnnotParam(forged, 0, "ignored"), "junk address set");
            Check.raises(21, null, () -> engine.native_deleteAnnot(forged), "junk address deleted");
        }
        Check.isTrue(engine.native_hitTestForAnnotation(509, 309, 1) != null, "the note survives junk addresses");
        engine.native_deleteAnnot(note);
        Check.raises(21, null, () -> engine.native_getAnnotParam(note, 0), "a deleted note");
        Check.raises(21, null, () -> engine.native_setAnnotParam(note, 0, "ignored"), "a deleted note set");
        Check.raises(21, null, () -> engine.native_deleteAnnot(note), "a deleted note deleted");
        Annot again = engine.native_createAnnot(1, properties);
        engine.native_loadDocument(pdf);
        engine.native_setupLayout(596, 842, 596, 842, 72, false);
        Check.raises(21, null, () -> engine.native_getAnnotParam(again, 0), "an annotation of a closed document");

        engine.native_loadDocument(epub);
        engine.native_setupLayout(596, 842, 596, 842, 72, false);
        Check.raises(21, null, () -> engine.native_hitTestForAnnotation(10, 10, 0), "no annotations in a reflow document");
        Check.raises(21, null, () -> engine.native_createAnnot(0, properties), "none made in a reflow document");
        Check.raises(21, null, () -> engine.native_getAnnotParams(note), "nothing read in a reflow document");
    }

    private static void checkLinks(NativeKelvaneEngine engine, File folder) {
        engine.native_loadDocument(url(new File(folder, "nav-named-dests.pdf")));
        engine.native_setupLayout(596, 842, 596, 842, 72, false);
        // Page 4 links to the named destinations A, B and C (rectangles of
        // 20..123 by 808..822, 784..798 and 760..774 in page space).
        Location page4 = new Location(3, null);
        LinkInfo first = engine.native_getLinkAtPoint(page4, 60, 842 - 815, 0);
        Check.isTrue(first != null && first.target != null, "an internal link");
        Check.equal("", first.url, "no address for an internal link");
        near(20, first.box.left, "link box left");
        near(842 - 822, first.box.top, "link box top");
        LinkInfo second = engine.native_getLinkAtPoint(page4, 60, 842 - 791, 0);
        Check.isTrue(second != null && second.box.top > first.box.top, "the second link");
        Check.isTrue(engine.native_getLinkAtPoint(page4, 126, 842 - 815, 0) == null, "beside a link: no exact hit");
        Check.isTrue(engine.native_getLinkAtPoint(page4, 126, 842 - 815, 4) != null, "within the radius");
        Check.isTrue(engine.native_getLinkAtPoint(page4, 400, 400, 10) == null, "no link");
        // Links are tried in order, each exactly and then within the radius:
        // the first link near the point wins over the second holding it.
        LinkInfo near = engine.native_getLinkAtPoint(page4, 60, 842 - 791, 20);
        near(842 - 822, near.box.top, "an earlier link within the radius first");

        engine.native_loadDocument(url(new File(folder, "annot-link-text-popup.pdf")));
        engine.native_setupLayout(596, 842, 596, 842, 72, false);
        LinkInfo external = engine.native_getLinkAtPoint(new Location(0, null), 95, 842 - 737, 0);
        Check.isTrue(external != null, "an external link");
        Check.equal("http://www.mozilla.org/", external.url, "its address");
        Check.isTrue(external.target == null, "no target");
    }
}
