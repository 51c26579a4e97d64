package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.LinkInfo;
import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import com.trelvik.pomaxe.SearchResult;
import com.trelvik.pomaxe.SearchTextBoxes;
import com.trelvik.pomaxe.Selection;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * A two-column corpus page laid out at a phone's size and font size: its
 * words flow into one column, screen after screen, and text, selection
 * and search work on those screens. Pages made here (the corpus has no
 * three-column page) show the words of three columns once each in order,
 * that a paragraph opening with a bold run-in label stays one paragraph and
 * that a word broken at a column's end stays one word. Arguments: the corpus's
 * PDF folder, the tests' data folder and the folder of the engine's faces
 * (laid out when missing).
 */
public final class PdfReflowTest {
    private static final int WIDTH = 360;
    private static final int HEIGHT = 640;
    /** A 12-point word shows 20 pixels high: the page's 10-point text at about 17. */
    private static final int FONT_SIZE = 20;

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File pdf = new File(args[0], "annot-many-kinds-cjk.pdf");
        // The made pages use standard fonts without programs: the engine's faces show them.
        NativeKelvaneEngine engine = new ReflowTest.FolderAssets(ReflowTest.faces(new File(args[1]), new File(args[2])));
        engine.native_initEngine("PdfReflowTest", "1.0");
        engine.native_loadDocument("file://" + pdf.getAbsoluteFile().toURI().getRawPath());
        engine.native_setupLayout(WIDTH, HEIGHT, WIDTH, HEIGHT, 96, "", FONT_SIZE, 0xFFFFFFFF, 0, 0, 0, 0, false);
        List<Double> screens = screens(engine);
        checkScreensShowEveryWordOnce(engine, screens);
        checkScreensAreReflowed(engine, screens);
        checkSelection(engine, screens);
        checkSearch(engine, screens);
        checkMadePages(engine);
        checkLinks(engine, new File(args[0], "nav-named-dests.pdf"));
        checkGraphics(engine, new File(args[0], "shading-type3-radial.pdf"));
        engine.native_closeEngine();
        Check.done("PdfReflowTest");
    }

    private static List<String> words(String text) {
        String squeezed = text.replaceAll("\\s+", " ").trim();
        return squeezed.isEmpty() ? List.of() : Arrays.asList(squeezed.split(" "));
    }

    /** The beginning positions of the page's screens, then the page's end. */
    private static List<Double> screens(NativeKelvaneEngine engine) {
        List<Double> starts = new ArrayList<>();
        double at = engine.native_getStartLocation();
        Check.equal(0.0, at, "the first screen starts the page");
        while (starts.size() < 100) {
            starts.add(at);
            double next;
            try {
                next = engine.native_findPageLocation(at, 1);
            } catch (POMAXEException atEnd) {
                break;
            }
            Check.isTrue(next > at, "screens go forwards: " + next + " after " + at);
            Check.equal(0, (int) next, "every screen is of the one page");
            at = next;
        }
        starts.add(1.0);
        System.out.println("screens " + starts);
        Check.isTrue(starts.size() > 4, "the page takes several phone screens: " + (starts.size() - 1));
        return starts;
    }

    /** The screens' texts one after the other hold the page's words once each, in reading order. */
    private static void checkScreensShowEveryWordOnce(NativeKelvaneEngine engine, List<Double> screens) {
        checkScreensShowEveryWordOnce(engine, screens, 600);
    }

    private static void checkScreensShowEveryWordOnce(NativeKelvaneEngine engine, List<Double> screens, int least) {
        List<String> shown = new ArrayList<>();
        for (int s = 0; s + 1 < screens.size(); s++) {
            List<String> screen = words(engine.native_getText(screens.get(s), screens.get(s + 1)));
            Check.isTrue(!screen.isEmpty(), "screen " + s + " shows words");
            shown.addAll(screen);
        }
        List<String> page = words(engine.native_getText(0, 1));
        Check.isTrue(page.size() > least, "words of the page: " + page.size());
        Check.equal(page, shown, "the screens show the page's words once each, in order");
    }

    /** Each screen is painted as a column of lines as wide as the view, not the page scaled down. */
    private static void checkScreensAreReflowed(NativeKelvaneEngine engine, List<Double> screens) {
        for (int s = 0; s + 1 < screens.size(); s++) {
            int[] pixels = engine.native_renderPage(screens.get(s), 0).pixels;
            Check.equal(WIDTH * HEIGHT, pixels.length, "screen " + s + " painted whole");
            int lines = 0;
            boolean inLine = false;
            int left = WIDTH;
            int right = 0;
            for (int y = 0; y < HEIGHT; y++) {
                boolean ink = false;
                for (int x = 0; x < WIDTH; x++) {
                    int p = pixels[y * WIDTH + x];
                    if (((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128) {
                        ink = true;
                        left = Math.min(left, x);
                        right = Math.max(right, x);
                    }
                }
                if (ink && !inLine) lines++;
                inLine = ink;
            }
            // Body text of 9-10 points shows in lines of about 20 pixels:
            // a full screen holds some thirty, spread over the view's width.
            if (s + 2 < screens.size()) {
                Check.isTrue(lines > 20, "screen " + s + " holds lines of text: " + lines);
                Check.isTrue(left < 20 && right > WIDTH - 60, "screen " + s + " lines fill the width: " + left + ".." + right);
            }
        }
    }

    /** A tap on a screen selects a word of that screen, its boxes where it was tapped, its text read back. */
    private static void checkSelection(NativeKelvaneEngine engine, List<Double> screens) {
        int tapped = 0;
        for (int s = 0; s + 1 < screens.size(); s++) {
            double begin = screens.get(s);
            double end = screens.get(s + 1);
            List<String> screen = words(engine.native_getText(begin, end));
            for (int y = 8; y < HEIGHT; y += 24) {
                for (int x = 30; x < WIDTH; x += 100) {
                    Selection tap = engine.native_selectWordAtPoint(begin, x, y);
                    if (tap == null) continue;
                    String where = "screen " + s + " at " + x + "," + y;
                    double a = tap.start.asDouble();
                    double b = tap.end.asDouble();
                    Check.isTrue(begin <= a && a < b && b <= end, where + ": the word is on the screen: " + a + ".." + b);
                    String word = engine.native_getText(a, b).trim();
                    Check.isTrue(!word.isEmpty() && !word.contains(" "), where + ": one word: " + word);
                    boolean onScreen = false;
                    for (String w : screen) onScreen |= w.contains(word);
                    Check.isTrue(onScreen, where + ": " + word + " is among the screen's words");
                    // The selection's boxes lie on the tapped line, within the view.
                    Check.isTrue(tap.first.y0 <= y + 12 && tap.second.y1 >= y - 12,
                            where + ": the selection is on the tapped line: " + tap.first.y0 + ".." + tap.second.y1);
                    Check.isTrue(tap.first.x0 >= -1 && tap.second.x1 <= WIDTH + 1, where + ": inside the view");
                    tapped++;
                }
            }
        }
        Check.isTrue(tapped > 100, "words selected on the screens: " + tapped);
        engine.native_clearSelection();
    }

    /** Every hit of a word lies on the screen its position leads to, its box on that screen. */
    private static void checkSearch(NativeKelvaneEngine engine, List<Double> screens) {
        int hits = 0;
        Location from = new Location(0, null);
        Location pageEnd = new Location(1, null);
        for (SearchResult hit = engine.native_findText(from, pageEnd, 0, "trace"); hit != null && hit.found;
                hit = engine.native_findText(hit.end, pageEnd, 0, "trace")) {
            double at = hit.start.asDouble();
            double begin = engine.native_findPageLocation(at, 0);
            int screen = screens.indexOf(begin);
            Check.isTrue(screen >= 0, "the hit leads to a screen's beginning: " + begin);
            Check.isTrue(begin <= at && at < screens.get(screen + 1), "the hit lies on that screen: " + at);
            SearchTextBoxes boxes = engine.native_getSearchTextBoxes(new Location(begin, null), "trace");
            Check.isTrue(boxes != null && boxes.boxes.length >= 1, "the screen has a box of the word");
            Check.isTrue(boxes.boxes[0].y0 >= 0 && boxes.boxes[0].y1 <= HEIGHT && boxes.boxes[0].x1 <= WIDTH,
                    "the box lies within the screen");
            hits++;
        }
        String page = engine.native_getText(0, 1).toLowerCase();
        int want = 0;
        for (int at = page.indexOf("trace"); at >= 0; at = page.indexOf("trace", at + 1)) want++;
        Check.isTrue(want > 3, "the page names traces: " + want);
        Check.equal(want, hits, "every hit of the word");
    }

    /**
     * A page of panels, each a caption over a rule and a shading in a frame: the first screen shows the
     * caption's rule under it and the shading as a figure, and no frame.
     */
    private static void checkGraphics(NativeKelvaneEngine engine, File pdf) {
        engine.native_loadDocument("file://" + pdf.getAbsoluteFile().toURI().getRawPath());
        engine.native_setupLayout(WIDTH, HEIGHT, WIDTH, HEIGHT, 96, "", FONT_SIZE, 0xFFFFFFFF, 0, 0, 0, 0, false);
        int[] pixels = engine.native_renderPage(0, 0).pixels;
        int ruleRows = 0;
        int shaded = 0;
        int longestDown = 0;
        int[] down = new int[WIDTH];
        for (int y = 0; y < HEIGHT; y++) {
            int run = 0;
            int longest = 0;
            for (int x = 0; x < WIDTH; x++) {
                int p = pixels[y * WIDTH + x];
                int r = (p >> 16) & 0xFF;
                int g = (p >> 8) & 0xFF;
                int b = p & 0xFF;
                // The rule is a hairline, its smoothed pixels grey.
                boolean dark = r < 160 && g < 160 && b < 160;
                run = dark ? run + 1 : 0;
                longest = Math.max(longest, run);
                down[x] = dark ? down[x] + 1 : 0;
                longestDown = Math.max(longestDown, down[x]);
                if (Math.max(r, Math.max(g, b)) - Math.min(r, Math.min(g, b)) > 150) shaded++;
            }
            // Text has no dark run this long: the rule does.
            if (longest > WIDTH / 3) ruleRows++;
        }
        Check.isTrue(ruleRows >= 1 && ruleRows <= 4, "the caption's rule: " + ruleRows + " rows");
        Check.isTrue(shaded > WIDTH * HEIGHT / 8, "the shading shows as a figure: " + shaded + " pixels");
        Check.isTrue(longestDown < 40, "no frame runs down the screen: " + longestDown);
    }

    /** A link over words is followed where the words are shown in the column. */
    private static void checkLinks(NativeKelvaneEngine engine, File pdf) {
        engine.native_loadDocument("file://" + pdf.getAbsoluteFile().toURI().getRawPath());
        engine.native_setupLayout(WIDTH, HEIGHT, WIDTH, HEIGHT, 96, "", FONT_SIZE, 0xFFFFFFFF, 0, 0, 0, 0, false);
        // Page 4's lines each link to a named destination.
        Location page4 = new Location(3, null);
        SearchTextBoxes word = engine.native_getSearchTextBoxes(page4, "string");
        Check.isTrue(word != null && word.boxes.length == 1, "the linked word on the reflowed screen");
        int x = (int) ((word.boxes[0].x0 + word.boxes[0].x1) / 2);
        int y = (int) ((word.boxes[0].y0 + word.boxes[0].y1) / 2);
        LinkInfo link = engine.native_getLinkAtPoint(page4, x, y, 0);
        Check.isTrue(link != null && link.target != null, "the link under the word: " + x + "," + y);
        Check.isTrue(link.box.left <= x && link.box.right >= x && link.box.top <= y && link.box.bottom >= y,
                "the link's box on the word's line in the column");
        Check.isTrue(engine.native_getLinkAtPoint(page4, WIDTH / 2, HEIGHT - 10, 0) == null, "no link below the text");
    }

    /** A one-page letter-size PDF showing `content` with /B Helvetica-Bold and /R Times-Roman. */
    private static File madePdf(String name, String content) throws java.io.IOException {
        String[] objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                        + "/Resources << /Font << /B 5 0 R /R 6 0 R >> >> >>",
                "<< /Length " + content.length() + " >>\nstream\n" + content + "\nendstream",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"};
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        StringBuilder xref = new StringBuilder("xref\n0 " + (objects.length + 1) + "\n0000000000 65535 f \n");
        out.write("%PDF-1.4\n".getBytes(StandardCharsets.ISO_8859_1));
        for (int i = 0; i < objects.length; i++) {
            xref.append(String.format("%010d 00000 n \n", out.size()));
            out.write(((i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n").getBytes(StandardCharsets.ISO_8859_1));
        }
        int start = out.size();
        out.write((xref + "trailer\n<< /Size " + (objects.length + 1) + " /Root 1 0 R >>\nstartxref\n" + start
                + "\n%%EOF\n").getBytes(StandardCharsets.ISO_8859_1));
        File file = Scratch.file(name, ".pdf");
        Files.write(file.toPath(), out.toByteArray());
        return file;
    }

    /** The lines of a column at x, from y down 12 apart, in one text object. */
    private static String column(double x, double y, List<String> lines) {
        StringBuilder content = new StringBuilder("BT /R 10 Tf 1 0 0 1 " + x + " " + y + " Tm");
        for (int i = 0; i < lines.size(); i++) content.append(i == 0 ? " (" : " 0 -12 Td (").append(lines.get(i)).append(") Tj");
        return content.append(" ET\n").toString();
    }

    /**
     * Made pages reflowed: a three-column page shows its words once each,
     * column after column; run-in paragraphs (a bold
     * label set narrower, then text over several lines) stay whole; a word
     * broken at a column's end is one word of one paragraph.
     */
    private static void checkMadePages(NativeKelvaneEngine engine) throws java.io.IOException {
        StringBuilder three = new StringBuilder();
        List<String> want = new ArrayList<>();
        for (int c = 0; c < 3; c++) {
            List<String> lines = new ArrayList<>();
            for (int l = 0; l < 50; l++) {
                StringBuilder line = new StringBuilder();
                for (int w = 0; w < 4; w++) {
                    String word = "w" + (char) ('a' + c) + l + "x" + w;
                    want.add(word);
                    line.append(w == 0 ? "" : " ").append(word);
                }
                lines.add(line.toString());
            }
            three.append(column(40 + 190 * c, 740, lines));
        }
        File threeColumns = madePdf("three-columns", three.toString());
        engine.native_loadDocument("file://" + threeColumns.getAbsoluteFile().toURI().getRawPath());
        engine.native_setupLayout(WIDTH, HEIGHT, WIDTH, HEIGHT, 96, "", FONT_SIZE, 0xFFFFFFFF, 0, 0, 0, 0, false);
        List<Double> screens = screens(engine);
        checkScreensShowEveryWordOnce(engine, screens, want.size() - 1);
        Check.equal(want, words(engine.native_getText(0, 1)), "the three columns' words in reading order");

        String runIn = "BT /B 10 Tf 90 Tz 1 0 0 1 81 700 Tm (AGENCY:) Tj /R 10 Tf 100 Tz ( Federal Aviation of the) Tj ET\n"
                + column(72, 688, List.of("Department for all the people who read", "the rules here and there and a",
                        "last line of it all."))
                + "BT /B 10 Tf 90 Tz 1 0 0 1 81 640 Tm (ACTION:) Tj /R 10 Tf 100 Tz ( Final rule on the matter) Tj ET\n"
                + column(72, 628, List.of("at hand and more words to read", "in the column of the left side, hy-"))
                + column(320, 700, List.of("phenated word goes on at the top", "of the right column to its end."));
        File made = madePdf("run-in", runIn);
        engine.native_loadDocument("file://" + made.getAbsoluteFile().toURI().getRawPath());
        engine.native_setupLayout(WIDTH, HEIGHT, WIDTH, HEIGHT, 96, "", FONT_SIZE, 0xFFFFFFFF, 0, 0, 0, 0, false);
        // The page's text keeps its blocks: each run-in paragraph whole, the
        // broken word's halves in the two columns.
        String[] blocks = engine.native_getText(0, 1).trim().split("\n\n");
        Check.equal(3, blocks.length, "the page's blocks: " + Arrays.toString(blocks));
        Check.isTrue(blocks[0].startsWith("AGENCY:") && blocks[0].endsWith("all."), "the first paragraph whole: " + blocks[0]);
        Check.isTrue(blocks[1].startsWith("ACTION:") && blocks[1].endsWith("hy-"), "the second paragraph whole: " + blocks[1]);
        // In the column the broken word's halves join on one line.
        Location top = new Location(0, null);
        SearchTextBoxes head = engine.native_getSearchTextBoxes(top, "hy");
        SearchTextBoxes tail = engine.native_getSearchTextBoxes(top, "phenated");
        Check.isTrue(head != null && head.boxes.length == 1 && tail != null && tail.boxes.length == 1, "the halves on the screen");
        Check.isTrue(Math.abs(head.boxes[0].y0 - tail.boxes[0].y0) < 1 && Math.abs(tail.boxes[0].x0 - head.boxes[0].x1) < 1,
                "the halves joined: " + head.boxes[0].x1 + "," + head.boxes[0].y0 + " " + tail.boxes[0].x0 + "," + tail.boxes[0].y0);
        int[] pixels = engine.native_renderPage(0, 0).pixels;
        // The two paragraphs show as two runs of lines parted by one gap.
        int gaps = 0;
        int lastInk = -1;
        for (int y = 0; y < HEIGHT; y++) {
            boolean inked = false;
            for (int x = 0; x < WIDTH && !inked; x++) inked = (pixels[y * WIDTH + x] & 0xFF) < 128;
            if (!inked) continue;
            if (lastInk >= 0 && y - lastInk > 10) gaps++;
            lastInk = y;
        }
        Check.equal(1, gaps, "one gap between the paragraphs in the column");
    }
}
