package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.SearchTextBoxes;
import com.trelvik.pomaxe.Selection;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;

/**
 * Word selection in right-to-left text through the natives: an Arabic and a
 * Hebrew chapter, set in the engine's faces, with a left-to-right one beside
 * them. The centre of every word (its search box) is tapped with
 * native_selectWordAtPoint, and the selection reads back as that word.
 * Arguments: the tests' data folder and a folder for the engine's faces (see
 * ReflowTest).
 */
public final class RightToLeftSelectionTest {
    private static final int WIDTH = 300;
    private static final int HEIGHT = 400;

    private static String chapter(String language, String direction, String body) {
        return "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml' xml:lang='"
                + language + "'><head><title>c</title></head><body dir='" + direction + "'>" + body
                + "</body></html>";
    }

    private static void tapEveryWord(NativeKelvaneEngine engine, File folder, String name, String language,
                                     String direction, String text) throws Exception {
        tapEveryWord(engine, folder, name, language, direction, "<p>" + text + "</p>", text);
    }

    /** Taps the centre of each word of `text`, in reading order, in the chapter of `body`. */
    private static void tapEveryWord(NativeKelvaneEngine engine, File folder, String name, String language,
                                     String direction, String body, String text) throws Exception {
        File file = new File(folder, name + ".xhtml");
        Files.write(file.toPath(), chapter(language, direction, body).getBytes(StandardCharsets.UTF_8));
        engine.native_loadDocument(ReflowTest.fileUrl(file));
        engine.native_setupLayout(WIDTH, HEIGHT, WIDTH, HEIGHT, 96, "", 12, -1, 0, 0, 0, 0, false);
        Check.equal(1, engine.native_getPageCount(), name + " on one page");
        Location from = new Location(0, null);
        int tapped = 0;
        for (String word : text.split(" ")) {
            SearchTextBoxes found = engine.native_getSearchTextBoxes(from, word);
            Check.isTrue(found != null && found.boxes.length >= 1, name + ": a box for " + word);
            if (found == null || found.boxes.length == 0) continue;
            from = found.end;
            int x = (int) Math.round((found.boxes[0].x0 + found.boxes[0].x1) / 2);
            int y = (int) Math.round((found.boxes[0].y0 + found.boxes[0].y1) / 2);
            Selection s = engine.native_selectWordAtPoint(0, x, y);
            Check.isTrue(s != null, name + ": a word selected at " + x + "," + y + " (" + word + ")");
            if (s == null) continue;
            Check.equal(word, engine.native_getText(s.start.asDouble(), s.end.asDouble()),
                    name + ": the word read back at " + x + "," + y);
            tapped++;
        }
        Check.equal(text.split(" ").length, tapped, name + ": every word tapped");
        engine.native_clearSelection();
        engine.native_closeDocument();
    }

    public static void main(String[] args) throws Exception {
        File faces = ReflowTest.faces(new File(args[0]), new File(args[1]));
        File folder = Scratch.folder("rtl").toFile();
        System.loadLibrary("bookengine");
        NativeKelvaneEngine engine = new ReflowTest.FolderAssets(faces);
        engine.native_initEngine("RightToLeftSelectionTest", "1.0");
        // Words of two lines or more, distinct so that a search finds each.
        tapEveryWord(engine, folder, "english", "en", "ltr",
                "The quick brown fox jumps over the lazy dog near a quiet river bank today");
        tapEveryWord(engine, folder, "arabic", "ar", "rtl",
                "كتب الولد رسالة طويلة إلى صديقه في المدينة البعيدة عن البحر وقرأها المعلم بصوت عال");
        tapEveryWord(engine, folder, "hebrew", "he", "rtl",
                "הילד כתב מכתב ארוך לחברו שגר בעיר רחוקה מן הים והמורה קרא אותו בקול רם");
        // Tables of cells without white space between them, left to right
        // and Arabic beside English right to left: a word ends with its cell.
        tapEveryWord(engine, folder, "english-table", "en", "ltr",
                "<table><tr><td>one two</td><td>three four</td></tr><tr><td>five</td><td>six</td></tr></table>",
                "one two three four five six");
        tapEveryWord(engine, folder, "arabic-table", "ar", "rtl",
                "<table><tr><td>كتب الولد</td><td>quick brown</td></tr>"
                        + "<tr><td>رسالة طويلة</td><td>lazy dog</td></tr></table>",
                "كتب الولد quick brown رسالة طويلة lazy dog");
        engine.native_closeEngine();
        Check.done("RightToLeftSelectionTest");
    }
}
