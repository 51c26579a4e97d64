package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;

/**
 * A chapter held by a float that fills the line (float: left; width: 100%,
 * as vertical books wrap their chapters) goes over pages as the same
 * chapter without the float does, horizontal and vertical, through the
 * natives: the pages' texts are the same, joined they are the chapter's
 * text, and every page shows ink and holds no more than fits on it. The
 * text is set in the corpus's square face, 20 pixels a square, on pages of
 * 200 x 120 pixels: 10 squares by 6 lines. Arguments: the corpus folder,
 * the tests' data folder and a folder for the engine's faces (see
 * ReflowTest).
 */
public final class FloatPagesTest {
    private static final int WIDTH = 200;
    private static final int HEIGHT = 120;
    private static final int SQUARES_A_PAGE = 10 * 6;

    private static String chapter(String writingMode, String wrapper, String paragraphs) {
        return "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
                + "<title>c</title><style type='text/css'>@font-face { font-family: Ahem; src: url(Ahem.ttf) }"
                + " html { -epub-writing-mode: " + writingMode + " } body { margin: 0; font: 20px/20px Ahem }"
                + " p { margin: 0 }</style></head><body>" + wrapper + paragraphs + "</div></body></html>";
    }

    private static int ink(int[] pixels) {
        int n = 0;
        for (int p : pixels) {
            if ((p & 0xffffff) != 0xffffff) n++;
        }
        return n;
    }

    /** The text of every page of the file, checking that each shows ink and holds what fits. */
    private static List<String> pageTexts(NativeKelvaneEngine engine, File file, String what) {
        engine.native_loadDocument(ReflowTest.fileUrl(file));
        engine.native_setupLayout(WIDTH, HEIGHT, WIDTH, HEIGHT, 96, "", 12, -1, 0, 0, 0, 0, false);
        int pages = engine.native_getPageCount();
        List<String> texts = new ArrayList<>();
        double position = 0;
        for (int page = 0; page < pages; page++) {
            // The last page reaches to just before the position past it.
            double next = page + 1 < pages ? engine.native_nextPageLocation(position) : Math.nextDown((double) pages);
            String text = engine.native_getText(position, next);
            texts.add(text);
            Check.isTrue(text.replaceAll("\\s", "").length() <= SQUARES_A_PAGE,
                    what + ": page " + page + " holds no more than fits: " + text.length());
            Check.isTrue(ink(engine.native_renderPage(position, 0).pixels) > 0, what + ": ink on page " + page);
            position = next;
        }
        engine.native_closeDocument();
        return texts;
    }

    public static void main(String[] args) throws Exception {
        File faces = ReflowTest.faces(new File(args[1]), new File(args[2]));
        File folder = Scratch.folder("float").toFile();
        Files.copy(new File(args[0], "fonts/Ahem.ttf").toPath(), new File(folder, "Ahem.ttf").toPath());
        System.loadLibrary("bookengine");
        NativeKelvaneEngine engine = new ReflowTest.FolderAssets(faces);
        engine.native_initEngine("FloatPagesTest", "1.0");
        // Paragraphs of words of one to six squares, each its own text: no
        // word is longer than a vertical line.
        StringBuilder paragraphs = new StringBuilder();
        StringBuilder words = new StringBuilder();
        for (int p = 0; p < 12; p++) {
            paragraphs.append("<p>");
            for (int w = 0; w < 8; w++) {
                StringBuilder word = new StringBuilder();
                for (int k = 0; k <= (p * 8 + w) % 6; k++) word.append((char) ('a' + (p + w + k) % 26));
                paragraphs.append(w == 0 ? "" : " ").append(word);
                words.append(word);
            }
            paragraphs.append("</p>");
        }
        for (String mode : new String[] {"horizontal-tb", "vertical-rl"}) {
            File plain = new File(folder, mode + "-plain.xhtml");
            File floated = new File(folder, mode + "-float.xhtml");
            Files.write(plain.toPath(), chapter(mode, "<div>", paragraphs.toString()).getBytes(StandardCharsets.UTF_8));
            Files.write(floated.toPath(), chapter(mode, "<div style='float:left;width:100%'>",
                    paragraphs.toString()).getBytes(StandardCharsets.UTF_8));
            List<String> expected = pageTexts(engine, plain, mode + " without a float");
            List<String> pages = pageTexts(engine, floated, mode + " in a float");
            Check.isTrue(expected.size() > 3, mode + ": the chapter takes pages: " + expected.size());
            Check.equal(expected, pages, mode + ": the float's pages are the chapter's");
            Check.equal(words.toString(), String.join("", pages).replaceAll("\\s", ""),
                    mode + ": the pages' texts joined are the chapter's text");
        }
        engine.native_closeEngine();
        Check.done("FloatPagesTest");
    }
}
