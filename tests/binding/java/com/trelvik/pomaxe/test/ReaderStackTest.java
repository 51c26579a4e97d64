package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.Box;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import java.io.File;
import java.util.ArrayList;
import java.util.List;

/**
 * Books that used to end the reader's process, made here and read through
 * the natives on a reader thread with a 1 MiB stack (what an application's
 * background thread has): universal selectors, SVG reference loops, deep
 * nesting, huge sizes and hostile arguments. Each book answers with its
 * pages, or the natives with a POMAXEException that says why, within its
 * time limit and 512 MiB more resident memory. Arguments: a folder for the
 * generated files, the tests' data folder and a folder for the engine's
 * faces.
 */
public final class ReaderStackTest {
    static String chapter(String head, String body) { return HostileDocumentTest.chapter(head, body); }

    static String repeat(String text, int times) { return text.repeat(times); }

    /** What the first page of a book shows. */
    enum Shows { WORDS, RED_WORDS, GREEN_SHAPE, WORDS_AND_GREEN }

    /** A book: its files (name, then text; the .xhtml and .svg ones in the spine in order). */
    record BookCase(String name, Shows shows, String... files) {}

    static final String WORDS = "<p style='font-size:40px'>Words</p>";

    static String svg(String defs, String body) {
        return "<svg:svg width='200' height='200'><svg:defs>" + defs + "</svg:defs>" + body + "</svg:svg>";
    }

    static final String GREEN_STOPS = "<svg:stop offset='0' stop-color='#00c000'/><svg:stop offset='1' stop-color='#00c000'/>";

    static final String SVG_FILE = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'"
            + " width='100' height='100'>";

    static BookCase[] books() {
        StringBuilder sevenLoops = new StringBuilder();
        StringBuilder sevenUses = new StringBuilder();
        for (int i = 0; i < 7; i++) {
            sevenLoops.append("<svg:linearGradient id='a").append(i).append("' xlink:href='#b").append(i).append("'>")
                    .append(GREEN_STOPS).append("</svg:linearGradient><svg:linearGradient id='b").append(i)
                    .append("' xlink:href='#a").append(i).append("'/>");
            sevenUses.append("<svg:rect y='").append(i * 20).append("' width='200' height='20' fill='url(#b")
                    .append(i).append(")'/>");
        }
        return new BookCase[] {
            // Style rules whose selector is the universal one.
            new BookCase("the reset * { margin: 0; padding: 0 }", Shows.WORDS,
                "a.xhtml", chapter("<style>* { margin: 0; padding: 0 }</style>", WORDS)),
            new BookCase("*{color:red}", Shows.RED_WORDS, "a.xhtml", chapter("<style>*{color:red}</style>", WORDS)),
            new BookCase("html * in a linked sheet", Shows.RED_WORDS,
                "a.xhtml", chapter("<link rel='stylesheet' href='a.css'/>", WORDS),
                "a.css", "html * { color: #f00; margin: 0 }"),
            new BookCase("p, *", Shows.RED_WORDS, "a.xhtml", chapter("<style>p, * { color: red }</style>", WORDS)),
            new BookCase("the 8 bytes *{font:p", Shows.WORDS, "a.xhtml", chapter("<style>*{font:p</style>", WORDS)),
            // SVG paint servers that name each other.
            new BookCase("a gradient loop a -> b -> a", Shows.GREEN_SHAPE, "a.xhtml", chapter("", svg(
                "<svg:linearGradient id='a' xlink:href='#b'>" + GREEN_STOPS + "</svg:linearGradient>"
                    + "<svg:linearGradient id='b' xlink:href='#a'/>",
                "<svg:rect width='200' height='200' fill='url(#b)'/>"))),
            new BookCase("a pattern loop a -> b -> a", Shows.GREEN_SHAPE, "a.xhtml", chapter("", svg(
                "<svg:pattern id='a' xlink:href='#b' width='10' height='10' patternUnits='userSpaceOnUse'>"
                    + "<svg:rect width='10' height='10' fill='#00c000'/></svg:pattern>"
                    + "<svg:pattern id='b' xlink:href='#a'/>",
                "<svg:rect width='200' height='200' fill='url(#b)'/>"))),
            new BookCase("seven gradient loops in one picture", Shows.GREEN_SHAPE, "a.xhtml",
                chapter("", svg(sevenLoops.toString(), sevenUses.toString()))),
            // SVG pictures in a chapter.
            new BookCase("text before an img of an SVG", Shows.WORDS_AND_GREEN, "a.xhtml",
                chapter("", WORDS + "<img src='s.svg'/>"),
                "s.svg", SVG_FILE + "<rect width='100' height='100' fill='#00c000'/></svg>"),
            new BookCase("text before an object of an SVG", Shows.WORDS_AND_GREEN, "a.xhtml",
                chapter("", WORDS + "<object data='s.svg' type='image/svg+xml'/>"),
                "s.svg", SVG_FILE + "<rect width='100' height='100' fill='#00c000'/></svg>"),
            new BookCase("an SVG that uses itself through s.svg#a", Shows.WORDS_AND_GREEN, "a.xhtml",
                chapter("", WORDS + "<img src='s.svg'/>"),
                "s.svg", SVG_FILE + "<g id='a'><rect width='100' height='100' fill='#00c000'/>"
                    + "<use x='10' xlink:href='s.svg#a'/></g></svg>"),
            // Nesting as deep as the document store allows, and deeper than a
            // small stack holds when walked by recursion.
            new BookCase("20,000 nested divs", Shows.WORDS, "a.xhtml",
                chapter("", WORDS + repeat("<div>", 20000) + "deep" + repeat("</div>", 20000))),
            new BookCase("30,000 nested SVG groups", Shows.WORDS, "a.xhtml",
                chapter("", WORDS + "<svg:svg width='100' height='100'>" + repeat("<svg:g>", 30000)
                    + "<svg:rect width='10' height='10'/>" + repeat("</svg:g>", 30000) + "</svg:svg>")),
            new BookCase("10,000 nested list items", Shows.WORDS, "a.xhtml",
                chapter("", WORDS + repeat("<ol><li>", 10000) + "deep" + repeat("</li></ol>", 10000))),
            new BookCase("2,000 nested tables", Shows.WORDS, "a.xhtml",
                chapter("", WORDS + repeat("<table><tr><td>", 2000) + "deep" + repeat("</td></tr></table>", 2000))),
            // Sizes past 32 bits.
            new BookCase("an img 2147483647 px wide", Shows.WORDS, "a.xhtml",
                chapter("", WORDS + "<img src='s.svg' width='2147483647' height='2147483647'/>"),
                "s.svg", SVG_FILE + "<rect width='100' height='100' fill='#00c000'/></svg>"),
        };
    }

    static void checkBook(NativeKelvaneEngine engine, File folder, BookCase c) throws Exception {
        List<String[]> files = new ArrayList<>();
        for (int i = 0; i < c.files().length; i += 2) files.add(new String[] {c.files()[i], c.files()[i + 1]});
        String url = HostileDocumentTest.save(folder, "book.epub", HostileDocumentTest.epub(files));
        HostilePdfTest.onSmallStack(c.name(), 120, () -> {
            engine.native_loadDocument(url);
            engine.native_setupLayout(300, 400, 300, 400, 96, "", 12, 0xFFFFFFFF, 0, 0, 0, 0, false);
            int pages = engine.native_getPageCount();
            Check.isTrue(pages >= 1, c.name() + ": pages, " + pages);
            int[] first = engine.native_renderPage(0, 0).pixels;
            boolean words = c.shows() == Shows.WORDS || c.shows() == Shows.WORDS_AND_GREEN;
            if (words) Check.isTrue(ReflowTest.countNear(first, 0x000000) > 100, c.name() + ": the words");
            if (c.shows() == Shows.RED_WORDS) {
                Check.isTrue(ReflowTest.countNear(first, 0xff0000) > 100, c.name() + ": the words in red");
            }
            if (c.shows() == Shows.GREEN_SHAPE || c.shows() == Shows.WORDS_AND_GREEN) {
                Check.isTrue(ReflowTest.countNear(first, 0x00c000) > 2000, c.name() + ": the green shape");
            }
            engine.native_closeDocument();
        });
    }

    /** Natives given arguments no caller should pass: each answers, or raises with a message. */
    static void checkHostileArguments(NativeKelvaneEngine engine, File folder) throws Exception {
        String url = HostileDocumentTest.save(folder, "words.epub", HostileDocumentTest.epub(
                List.<String[]>of(new String[] {"a.xhtml", chapter("", WORDS + WORDS)})));
        HostilePdfTest.onSmallStack("points that are not numbers", 60, () -> {
            engine.native_loadDocument(url);
            engine.native_setupLayout(300, 400, 300, 400, 96, "", 12, 0xFFFFFFFF, 0, 0, 0, 0, false);
            double[] odd = {Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, 1e300, -1e300};
            for (double a : odd) {
                Box[] boxes = engine.native_getBoxesFromPointToPoint(0, a, a, 10, 10);
                Check.isTrue(boxes != null, "boxes from " + a);
                boxes = engine.native_getBoxesFromPointToPoint(0, 10, 10, a, -a);
                Check.isTrue(boxes != null, "boxes to " + a);
            }
            engine.native_closeDocument();
        });
        HostilePdfTest.onSmallStack("a URL of one NUL", 60, () -> {
            String message = null;
            try {
                engine.native_loadDocument("\u0000");
            } catch (POMAXEException e) {
                Check.equal(9, e.getCode(), "a URL of one NUL: code");
                message = e.getMessage();
            }
            Check.isTrue(message != null && !message.isEmpty(), "a URL of one NUL: the message, " + message);
        });
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        folder.mkdirs();
        NativeKelvaneEngine engine = new ReflowTest.FolderAssets(ReflowTest.faces(new File(args[1]), new File(args[2])));
        engine.native_initEngine("ReaderStackTest", "1.0");
        engine.native_enableEpubFormat();
        for (BookCase c : books()) checkBook(engine, folder, c);
        checkHostileArguments(engine, folder);
        engine.native_closeEngine();
        Check.done("ReaderStackTest");
    }
}
