package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.Annot;
import com.trelvik.pomaxe.Box;
import com.trelvik.pomaxe.LinkInfo;
import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.SearchResult;
import com.trelvik.pomaxe.SearchTextBoxes;
import com.trelvik.pomaxe.Selection;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

/**
 * Search, text, hit tests, selection, highlights, links and annotations
 * through the natives on a chapter of a small EPUB book set in the corpus's
 * square face, 20 pixels a square: the first chapter's lines are "Ab cd efg"
 * (y 0..20) and "hij kl next web" (y 20..40), "next" linking to the second
 * chapter and "web" to an address, then forty lines "x"; the second
 * chapter's are "second", then a paragraph that wraps to "alpha beta gamma"
 * (y 20..40) and "delta epsilon" (y 40..60). Arguments: the
 * corpus folder, the tests' data folder and a folder for the engine's faces
 * (see ReflowTest).
 */
public final class ChapterInteractionTest {
    private static final int USER = 1;
    private static final int SECOND = 3;
    private static final int WIDTH = 400;
    private static final int HEIGHT = 1000;
    private static final double SLACK = 0.5;

    private static final class CancellingEngine extends ReflowTest.FolderAssets {
        int asked;

        CancellingEngine(File faces) { super(faces); }

        @Override
        public boolean canContinueSearch() {
            asked++;
            return false;
        }
    }

    private static void put(ZipOutputStream zip, String name, byte[] bytes, boolean stored) throws IOException {
        ZipEntry entry = new ZipEntry(name);
        if (stored) {
            CRC32 crc = new CRC32();
            crc.update(bytes);
            entry.setMethod(ZipEntry.STORED);
            entry.setSize(bytes.length);
            entry.setCrc(crc.getValue());
        }
        zip.putNextEntry(entry);
        zip.write(bytes);
        zip.closeEntry();
    }

    private static byte[] utf8(String text) { return text.getBytes(StandardCharsets.UTF_8); }

    private static String chapter(String body) {
        return "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
                + "<title>c</title><style type='text/css'>@font-face { font-family: Ahem; src: url(Ahem.ttf) }"
                + " body { margin: 0 } p { margin: 0; font: 20px/20px Ahem; white-space: pre }</style></head>"
                + "<body>" + body + "</body></html>";
    }

    private static File book(File folder, File ahem) throws IOException {
        File epub = new File(folder, "book.epub");
        StringBuilder lines = new StringBuilder();
        for (int i = 0; i < 40; i++) lines.append("<p>x</p>");
        try (ZipOutputStream zip = new ZipOutputStream(new FileOutputStream(epub))) {
            put(zip, "mimetype", utf8("application/epub+zip"), true);
            put(zip, "META-INF/container.xml", utf8("<?xml version='1.0'?><container version='1.0' "
                    + "xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles><rootfile "
                    + "full-path='OPS/package.opf' media-type='application/oebps-package+xml'/></rootfiles>"
                    + "</container>"), false);
            put(zip, "OPS/package.opf", utf8("<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf' "
                    + "version='2.0' unique-identifier='id'><metadata xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                    + "<dc:title>Squares</dc:title><dc:identifier id='id'>squares</dc:identifier>"
                    + "<dc:language>en</dc:language></metadata><manifest>"
                    + "<item id='c1' href='c1.xhtml' media-type='application/xhtml+xml'/>"
                    + "<item id='c2' href='c2.xhtml' media-type='application/xhtml+xml'/>"
                    + "<item id='f' href='Ahem.ttf' media-type='application/x-font-ttf'/>"
                    + "</manifest><spine><itemref idref='c1'/><itemref idref='c2'/></spine></package>"), false);
            put(zip, "OPS/Ahem.ttf", Files.readAllBytes(ahem.toPath()), false);
            put(zip, "OPS/c1.xhtml", utf8(chapter("<p>Ab cd efg</p><p>hij kl <a href='c2.xhtml'>next</a> "
                    + "<a href='http://example.org/'>web</a></p>" + lines)), false);
            put(zip, "OPS/c2.xhtml", utf8(chapter("<p>second</p>"
                    + "<p style='white-space: normal'>alpha beta gamma delta epsilon</p>")), false);
        }
        return epub;
    }

    private static void near(double expected, double actual, String what) {
        Check.isTrue(Math.abs(expected - actual) <= SLACK, what + ": " + actual + " against " + expected);
    }

    private static void layOut(NativeKelvaneEngine engine, String url) {
        engine.native_loadDocument(url);
        engine.native_setupLayout(WIDTH, HEIGHT, WIDTH, HEIGHT, 96, "", 12, -1, 0, 0, 0, 0, false);
    }

    public static void main(String[] args) throws Exception {
        File faces = ReflowTest.faces(new File(args[1]), new File(args[2]));
        File folder = Scratch.folder("chapter").toFile();
        String url = "file://" + book(folder, new File(args[0], "fonts/Ahem.ttf")).getAbsoluteFile().toURI().getRawPath();
        System.loadLibrary("bookengine");
        NativeKelvaneEngine engine = new ReflowTest.FolderAssets(faces);
        engine.native_initEngine("ChapterInteractionTest", "1.0");
        layOut(engine, url);
        Check.equal(2, engine.native_getPageCount(), "two chapters of one page");
        Location start = new Location(0, null);

        checkSearchAndText(engine, start);
        checkHitsAndBoxes(engine, start);
        checkSelection(engine);
        checkHighlights(engine);
        checkLinks(engine, start);
        checkAnnotations(engine);
        engine.native_closeEngine();

        CancellingEngine cancelling = new CancellingEngine(faces);
        cancelling.native_initEngine("ChapterInteractionTest", "1.0");
        layOut(cancelling, url);
        SearchResult stopped = cancelling.native_findText(start, new Location(2, null), 0, "second");
        Check.isTrue(cancelling.asked >= 1, "a search asks canContinueSearch");
        Check.isTrue(stopped == null || !stopped.found, "a cancelled search finds nothing");
        cancelling.native_closeEngine();
        for (File f : folder.listFiles()) Check.isTrue(f.delete(), "scratch file removed");
        Check.isTrue(folder.delete(), "scratch folder removed");
        Check.done("ChapterInteractionTest");
    }

    private static void checkSearchAndText(NativeKelvaneEngine engine, Location start) {
        SearchResult cd = engine.native_findText(start, new Location(2, null), 0, "CD");
        Check.isTrue(cd != null && cd.found, "a word found, case folded");
        SearchResult next = engine.native_findText(cd.end, new Location(2, null), 0, "second");
        Check.isTrue(next != null && next.found && next.start.asDouble() >= 1, "found in the next chapter");
        Check.isTrue(!engine.native_findText(start, new Location(2, null), 0, "zzz").found, "not found");
        SearchResult phrase = engine.native_findText(start, new Location(2, null), 0, "efg hij");
        Check.isTrue(phrase != null && phrase.found, "a phrase found across two paragraphs");
        String text = engine.native_getText(0, 1);
        Check.isTrue(text.startsWith("Ab cd efg\nhij kl next web"), "the paragraphs' text, a line apart: " + text);
        Check.equal("Ab cd ", engine.native_getTextAfter(0, 2, 1000), "two words after the start");
        SearchTextBoxes boxes = engine.native_getSearchTextBoxes(start, "cd");
        Check.isTrue(boxes != null && boxes.boxes.length == 1, "one box for a word on one line");
        near(60, boxes.boxes[0].x0, "search box left");
        near(0, boxes.boxes[0].y0, "search box top");
        near(100, boxes.boxes[0].x1, "search box right");
        near(20, boxes.boxes[0].y1, "search box bottom");
        Check.isTrue(engine.native_getSearchTextBoxes(start, "zzz") == null, "no boxes for no hit");
    }

    private static void checkHitsAndBoxes(NativeKelvaneEngine engine, Location start) {
        Location c = engine.native_getLocationAtPoint(start, 65, 10);
        Check.isTrue(c != null && c.asDouble() < 1, "a location at a letter of the first chapter");
        Check.isTrue(engine.native_getLocationAtPoint(start, 390, 990) == null, "nothing far from the text");
        Box[] two = engine.native_getBoxesFromPointToPoint(0, 65, 10, 105, 30);
        Check.equal(2, two.length, "boxes from point to point over two lines");
        near(60, two[0].rect.x0, "first box starts at the caret");
        near(20, two[1].rect.y0, "second box on the second line");
        // A box a line: more Java objects than a native's frame holds unless
        // each is let go once stored.
        Box[] all = engine.native_getBoxesFromPointToPoint(0, 5, 10, 5, 830);
        // A box per text element: the second line has four ("hij kl ",
        // "next", " ", "web").
        Check.equal(44, all.length, "a box for each text of the lines");
    }

    private static void checkSelection(NativeKelvaneEngine engine) {
        Selection word = engine.native_selectWordAtPoint(0, 70, 10);
        Check.isTrue(word != null && word.first != null && word.second != null, "a word selected");
        Check.equal(60, word.first.x0, "selection starts at the word's start");
        Check.equal(100, word.second.x1, "selection ends at the word's end");
        // The word under a point reads back through the positions of its
        // ends, also next to a paragraph's end or start; a word that ends
        // its paragraph keeps its last letter and stops there; the last line
        // of a paragraph that wraps is there to tap.
        String[][] taps = {{"0", "10", "10", "Ab"}, {"0", "70", "10", "cd"}, {"0", "150", "10", "efg"},
                           {"0", "10", "30", "hij"}, {"0", "110", "30", "kl"}, {"1", "10", "30", "alpha"},
                           {"1", "10", "50", "delta"}, {"1", "150", "50", "epsilon"}};
        for (String[] tap : taps) {
            Selection s = engine.native_selectWordAtPoint(Double.parseDouble(tap[0]), Integer.parseInt(tap[1]),
                    Integer.parseInt(tap[2]));
            Check.isTrue(s != null, "a word at " + tap[1] + "," + tap[2] + " of page " + tap[0]);
            Check.equal(tap[3], engine.native_getText(s.start.asDouble(), s.end.asDouble()), "the text of " + tap[3]);
        }
        engine.native_selectWordAtPoint(0, 70, 10);
        Selection grown = engine.native_moveSelectionRightEndTo(150, 30);
        Check.equal(60, grown.first.x0, "a dragged selection keeps its start");
        Check.equal(220, grown.second.x1, "its right end snaps to the word's end");
        Selection shrunk = engine.native_moveSelectionLeftEndTo(130, 10);
        Check.isTrue(shrunk.first.x0 >= 120 && shrunk.first.x0 <= 140, "left end at the point: " + shrunk.first.x0);
        Selection range = engine.native_selectRange(0, 0.5);
        Check.isTrue(range != null, "a range on the current screen");
        Check.equal(0, range.first.x0, "the range starts at the chapter's first letter");
        Check.isTrue(engine.native_clearSelection() == null, "cleared");
        Check.isTrue(engine.native_getLastSelection() == null, "nothing selected after clearing");
    }

    private static void checkHighlights(NativeKelvaneEngine engine) {
        Selection cd = engine.native_selectWordAtPoint(0, 70, 10);
        Selection kl = engine.native_selectWordAtPoint(0, 90, 30);
        int user = InteractionTest.addTwoHighlights(engine, cd, kl, SECOND);
        Check.equal(-1, engine.native_addHighlight(USER, cd.end, cd.start), "reversed ends refused");
        engine.native_setHighlightColor(USER, user, 0x445566);
        Check.equal(0x445566, engine.native_getHighlightColor(USER, user), "colour set");
        engine.native_clearSelection();
        Check.equal(1, engine.native_getHighlightCount(USER), "clearing removes the selection only");
        engine.native_removeHighlight(USER, 0);
        Check.equal(0, engine.native_getHighlightCount(USER), "removed");
        engine.native_removeAllHighlights(SECOND);
        Check.equal(0, engine.native_getHighlightCount(SECOND), "all removed");
    }

    private static void checkLinks(NativeKelvaneEngine engine, Location start) {
        LinkInfo internal = engine.native_getLinkAtPoint(start, 150, 30, 0);
        Check.isTrue(internal != null && internal.target != null, "an internal link");
        Check.isTrue(internal.target.asDouble() >= 1, "it leads to the second chapter");
        near(140, internal.box.left, "link box left");
        near(220, internal.box.right, "link box right");
        LinkInfo external = engine.native_getLinkAtPoint(start, 250, 30, 0);
        Check.isTrue(external != null && external.target == null, "an external link");
        Check.equal("http://example.org/", external.url, "its address");
        Check.isTrue(engine.native_getLinkAtPoint(start, 130, 10, 0) == null, "no link over plain text");
        LinkInfo near = engine.native_getLinkAtPoint(start, 130, 10, 30);
        Check.isTrue(near != null && near.target != null, "the link below within the radius");
    }

    private static void checkAnnotations(NativeKelvaneEngine engine) throws Exception {
        // A chapter has no annotations: every annotation call is refused.
        Check.raises(21, null, () -> engine.native_hitTestForAnnotation(70, 10, 0), "no annotations on a chapter");
        Check.raises(21, null, () -> engine.native_createAnnot(1, null), "none made on a chapter");
        for (long junk : new long[] {0x12345678L, -8L, 1L}) {
            Annot forged = InteractionTest.withAddress(junk);
            Check.raises(21, null, () -> engine.native_getAnnotParams(forged), "a junk address reads nothing");
            Check.raises(21, null, () -> engine.native_getAnnotParam(forged, 0), "a junk address reads no parameter");
            Check.raises(21, null, () -> engine.native_setAnnotParam(forged, 0, "ignored"), "a junk address sets nothing");
            Check.raises(21, null, () -> engine.native_deleteAnnot(forged), "a junk address deletes nothing");
        }
    }
}
