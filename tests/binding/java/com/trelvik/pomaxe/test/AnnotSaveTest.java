package com.trelvik.pomaxe.test;

import android.util.SparseArray;
import com.trelvik.pomaxe.Annot;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import com.trelvik.pomaxe.RectD;
import com.trelvik.pomaxe.SearchResult;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Arrays;
import java.util.List;
import java.util.Vector;
import java.util.function.IntPredicate;

/**
 * Annotations of every kind made on a corpus page survive what an
 * application does before it saves (a new layout set-up on rotation, a
 * render, a navigation, a search); the saved copy and the updated own file
 * are incremental and clean for qpdf, pikepdf lists each annotation with
 * its contents and colour, pdftoppm and mutool show each annotation where
 * the engine does, and the engine reads every parameter back. Then every misuse of the annotation and save natives answers a
 * POMAXEException with a message and changes nothing. Geometry is in the
 * view of the page at its natural size (points, y down), which is also the
 * pixel grid of a render at 72 dpi.
 */
public final class AnnotSaveTest {
    private static final int TEXT = 0;
    private static final int HIGHLIGHT = 2;
    private static final int FREE_TEXT = 3;
    private static final int INK = 4;
    private static final int REFUSED = 21;
    private static final int SAVE_FAILED = 20;

    private static final IntPredicate RED = rgb -> r(rgb) > 180 && g(rgb) < 90 && b(rgb) < 90;
    private static final IntPredicate YELLOW = rgb -> r(rgb) > 200 && g(rgb) > 200 && b(rgb) < 100;
    private static final IntPredicate BLUE = rgb -> b(rgb) > 150 && r(rgb) < 150 && g(rgb) < 150;
    private static final IntPredicate DARK = rgb -> r(rgb) < 100 && g(rgb) < 100 && b(rgb) < 100;

    /** Where one annotation shows, in what colour and how much of it at least. */
    private static final class Mark {
        final String what;
        final int x0, y0, x1, y1;
        final IntPredicate colour;
        final int least;

        Mark(String what, int x0, int y0, int x1, int y1, IntPredicate colour, int least) {
            this.what = what;
            this.x0 = x0;
            this.y0 = y0;
            this.x1 = x1;
            this.y1 = y1;
            this.colour = colour;
            this.least = least;
        }
    }

    // All in the page's margins, off the text.
    private static final List<Mark> MARKS = List.of(
            new Mark("note icon", 20, 40, 38, 58, RED, 40),
            new Mark("highlight", 480, 100, 580, 114, YELLOW, 1000),
            new Mark("ink strokes", 478, 196, 582, 210, BLUE, 60),
            new Mark("free text border", 478, 298, 592, 342, RED, 100));

    // Annotated corpus files whose annotations are edited and deleted.
    private static final List<String> CORPUS_FILES = List.of("annot-freetext.pdf", "annot-ink-no-appearance.pdf",
            "annot-link-text-popup.pdf", "annot-many-kinds-2.pdf", "annot-many-kinds-cjk.pdf");

    /** A page picture as packed RGB. */
    /** The pixels of `page` inside the mark's box that are of its colour. */
    private static int count(PeerPage page, Mark mark) {
        int hits = 0;
        for (int y = mark.y0; y <= mark.y1 && y < page.height; y++) {
            for (int x = mark.x0; x <= mark.x1 && x < page.width; x++) {
                hits += mark.colour.test(page.rgb[y * page.width + x]) ? 1 : 0;
            }
        }
        return hits;
    }

    private static int r(int rgb) { return rgb >>> 16 & 0xFF; }
    private static int g(int rgb) { return rgb >>> 8 & 0xFF; }
    private static int b(int rgb) { return rgb & 0xFF; }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        System.loadLibrary("bookengine_test_hooks");
        Path root = Scratch.folder("annot-save");
        String rootUrl = "file://" + root.toAbsolutePath();
        Hooks.mountFolder(rootUrl);
        Path source = root.resolve("source.pdf");
        Files.copy(new File(args[0], "font-type1-pdflatex-4-pages.pdf").toPath(), source,
                StandardCopyOption.REPLACE_EXISTING);
        byte[] original = Files.readAllBytes(source);
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("AnnotSaveTest", "1.0");

        engine.native_loadDocument(rootUrl + "/source.pdf");
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        Annot[] made = {
            engine.native_createAnnot(0, note()),
            engine.native_createAnnot(0, highlight()),
            engine.native_createAnnot(0, ink()),
            engine.native_createAnnot(0, freeText()),
        };
        SparseArray[] given = new SparseArray[made.length];
        for (int i = 0; i < made.length; i++) given[i] = engine.native_getAnnotParams(made[i]);
        Check.equal(3, ((float[]) given[1].get(5)).length, "a highlight made without a colour gets one");
        Check.isTrue(Arrays.equals(new float[] {1, 1, 0}, (float[]) given[1].get(5)), "yellow");

        // What an application does between the edits and the save.
        engine.native_setupLayout(800, 600, 800, 600, 72, false);
        Check.isTrue(engine.native_renderPDFPage(0, 0, 1.0).length > 0, "a render after the new set-up");
        Check.isTrue(engine.native_nextPageLocation(0) >= 1, "a navigation");
        SearchResult found = engine.native_findText(new Location(0, null), new Location(4, null), 0, "blind text");
        Check.isTrue(found != null && found.found, "a search");
        for (int i = 0; i < made.length; i++) {
            Check.isTrue(same(given[i], engine.native_getAnnotParams(made[i])), "annotation " + i + " kept");
        }

        Check.isTrue(engine.native_saveDocument(rootUrl + "/saved.pdf"), "saved to a copy");
        Path saved = root.resolve("saved.pdf");
        checkSavedFile(engine, saved, rootUrl + "/saved.pdf", original, "the copy");
        checkListedByPikepdf(saved, args[1], "the copy");
        checkReadBack(engine, rootUrl + "/saved.pdf", given, "the copy");

        // The own file takes the same edits; a copy made after that has them too.
        engine.native_loadDocument(rootUrl + "/source.pdf");
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        Annot again = engine.native_createAnnot(0, note());
        Check.isTrue(again != null, "a note on the own file");
        engine.native_updateDocument();
        Check.isTrue(engine.native_saveDocument(rootUrl + "/after-update.pdf"), "a copy after the update");
        for (Path file : new Path[] {source, root.resolve("after-update.pdf")}) {
            byte[] bytes = Files.readAllBytes(file);
            Check.isTrue(bytes.length > original.length
                    && Arrays.equals(original, Arrays.copyOf(bytes, original.length)), file + ": incremental");
            Check.equal(0, run("qpdf", "--check", file.toString()), file + ": qpdf --check");
        }
        engine.native_loadDocument(rootUrl + "/after-update.pdf");
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        Annot back = engine.native_hitTestForAnnotation(29, 49, 0);
        Check.isTrue(back != null && "A note".equals(engine.native_getAnnotParam(back, 0).get(0)),
                "the updated note is in the copy made after the update");

        for (String name : CORPUS_FILES) checkCorpusEdit(engine, new File(args[0], name).toPath(), root, rootUrl);
        checkMisuse(engine, rootUrl, root);
        engine.native_closeEngine();
        Check.done("AnnotSaveTest");
    }

    private static SparseArray note() {
        SparseArray p = properties(TEXT, 20, 40, 38, 58);
        p.put(5, new float[] {1, 0, 0});
        p.put(0, "A note");
        p.put(3, "Tester");
        return p;
    }

    private static SparseArray highlight() {
        SparseArray p = properties(HIGHLIGHT, 480, 100, 580, 114);
        p.put(36, new float[] {480, 100, 580, 100, 480, 114, 580, 114});
        return p;
    }

    private static SparseArray ink() {
        SparseArray p = properties(INK, 478, 196, 582, 210);
        p.put(5, new float[] {0, 0, 1});
        Vector<float[]> strokes = new Vector<>();
        strokes.add(new float[] {480, 200, 530, 200, 580, 200});
        strokes.add(new float[] {480, 206, 580, 206});
        p.put(30, strokes);
        return p;
    }

    private static SparseArray freeText() {
        SparseArray p = properties(FREE_TEXT, 480, 300, 590, 340);
        p.put(5, new float[] {1, 0, 0});
        p.put(0, "Note");
        return p;
    }

    /** A kind and its rectangle's corners (left, top, right, bottom in view space). */
    static SparseArray properties(int kind, float x0, float y0, float x1, float y1) {
        SparseArray p = new SparseArray();
        p.put(31, kind);
        SparseArray rect = new SparseArray();
        rect.put(26, x0);
        rect.put(27, y0);
        rect.put(28, x1);
        rect.put(29, y1);
        p.put(1, rect);
        return p;
    }

    /** Incremental, clean, and each annotation shown by both peers where the engine shows it. */
    private static void checkSavedFile(NativeKelvaneEngine engine, Path file, String url, byte[] original,
            String what) throws Exception {
        byte[] bytes = Files.readAllBytes(file);
        Check.isTrue(bytes.length > original.length && Arrays.equals(original, Arrays.copyOf(bytes, original.length)),
                what + ": the original bytes are its prefix");
        Check.equal(0, run("qpdf", "--check", file.toString()), what + ": qpdf --check");
        Path poppler = file.resolveSibling("poppler");
        Check.equal(0, run("pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", file.toString(),
                poppler.toString()), what + ": pdftoppm");
        Path mupdf = file.resolveSibling("mupdf.ppm");
        Check.equal(0, run("mutool", "draw", "-q", "-r", "72", "-o", mupdf.toString(), file.toString(), "1"),
                what + ": mutool draw");
        engine.native_loadDocument(url);
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        RectD size = engine.native_getPageSize();
        int width = (int) (size.x1 - size.x0), height = (int) (size.y1 - size.y0);
        PeerPage[] pictures = {
            PeerPage.ofPnm(Files.readAllBytes(poppler.resolveSibling("poppler.ppm"))),
            PeerPage.ofPnm(Files.readAllBytes(mupdf)),
            PeerPage.ofEngine(engine.native_renderPDFPage(0, 0, 1.0), width, height),
        };
        String[] names = {"pdftoppm", "mutool", "the engine"};
        for (Mark mark : MARKS) {
            for (int i = 0; i < pictures.length; i++) {
                int count = count(pictures[i], mark);
                Check.isTrue(count >= mark.least, what + ": " + names[i] + " shows the " + mark.what + " (" + count
                        + " pixels, at least " + mark.least + ")");
            }
        }
        // The free text's words, in the peers (which set them in their Helvetica).
        Mark words = new Mark("free text words", 482, 302, 588, 320, DARK, 15);
        for (int i = 0; i < 2; i++) {
            Check.isTrue(count(pictures[i], words) >= words.least, what + ": " + names[i] + " shows the typed text");
        }
    }

    /**
     * The four annotations made, as pikepdf lists the first page's: each kind
     * with its contents and its colour (the highlight's the default yellow).
     */
    private static void checkListedByPikepdf(Path file, String script, String what) throws Exception {
        List<String> lines = listedByPikepdf(file, script, what);
        String[] expected = {
            "Text|A note|1.000 0.000 0.000",
            "Highlight||1.000 1.000 0.000",
            "Ink||0.000 0.000 1.000",
            "FreeText|Note|1.000 0.000 0.000",
        };
        for (String line : expected) {
            Check.isTrue(lines.contains(line), what + ": pikepdf lists " + line + " (it lists " + lines + ")");
        }
    }

    /** The annotations of the file's first page as annotation_listing.py (pikepdf) lists them, one a line. */
    static List<String> listedByPikepdf(Path file, String script, String what) throws Exception {
        Process process = new ProcessBuilder("/usr/bin/python3", script, file.toString()).start();
        String listing = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        Check.equal(0, process.waitFor(), what + ": annotation_listing.py");
        return Arrays.asList(listing.split("\n"));
    }

    /** The saved file, opened again: every annotation with every parameter it had. */
    private static void checkReadBack(NativeKelvaneEngine engine, String url, SparseArray[] given, String what) {
        engine.native_loadDocument(url);
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        float[][] centres = {{29, 49}, {530, 107}, {530, 203}, {535, 320}};
        for (int i = 0; i < centres.length; i++) {
            Annot hit = engine.native_hitTestForAnnotation(centres[i][0], centres[i][1], 0);
            Check.isTrue(hit != null, what + ": annotation " + i + " found");
            if (hit == null) continue;
            SparseArray read = engine.native_getAnnotParams(hit);
            Check.isTrue(same(given[i], read), what + ": annotation " + i + " reads back " + show(given[i])
                    + " but was " + show(read));
        }
    }

    /**
     * The first annotation of a corpus page changes colour and the second is
     * deleted (with its replies); saved to a copy and into the own file, the
     * page shows the same pixels as before everywhere outside the changed
     * annotation and those that are gone.
     */
    private static void checkCorpusEdit(NativeKelvaneEngine engine, Path corpusFile, Path root, String rootUrl)
            throws Exception {
        String name = corpusFile.getFileName().toString();
        Path own = root.resolve("edit-" + name);
        Files.copy(corpusFile, own, StandardCopyOption.REPLACE_EXISTING);
        PeerPage before = pdftoppm(own);
        engine.native_loadDocument(rootUrl + "/edit-" + name);
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        java.util.Map<String, Annot> listed = listedAnnotations(engine, before);
        Check.isTrue(!listed.isEmpty(), name + ": annotations found");
        if (listed.isEmpty()) return;
        List<String> keys = new java.util.ArrayList<>(listed.keySet());
        engine.native_setAnnotParam(listed.get(keys.get(0)), 5, new float[] {0, 0, 1});
        if (keys.size() > 1) engine.native_deleteAnnot(listed.get(keys.get(1)));
        Check.isTrue(engine.native_saveDocument(rootUrl + "/edited-" + name), name + ": saved to a copy");
        engine.native_updateDocument();

        engine.native_loadDocument(rootUrl + "/edited-" + name);
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        java.util.Map<String, Annot> kept = listedAnnotations(engine, before);
        Annot edited = kept.get(keys.get(0));
        Check.isTrue(edited != null && Arrays.equals(new float[] {0, 0, 1}, (float[]) engine.native_getAnnotParam(edited, 5).get(5)),
                name + ": the new colour is saved");
        if (keys.size() > 1) Check.isTrue(!kept.containsKey(keys.get(1)), name + ": the deleted annotation is gone");
        // The edited annotation, and those the file no longer lists (the
        // deleted one with its replies and popup), as qpdf reads them.
        List<float[]> changedAreas = new java.util.ArrayList<>();
        changedAreas.add(boxOf(keys.get(0)));
        List<String> left = annotationRefs(root.resolve("edited-" + name));
        for (String ref : annotationRefs(corpusFile)) {
            if (!left.contains(ref)) changedAreas.add(viewRect(corpusFile, ref, before.height));
        }
        for (Path file : new Path[] {root.resolve("edited-" + name), own}) {
            // As clean as the file was (one of them has warnings of its own).
            Check.equal(run("qpdf", "--check", corpusFile.toString()), run("qpdf", "--check", file.toString()),
                    file.getFileName() + ": qpdf --check");
            PeerPage after = pdftoppm(file);
            Check.isTrue(after.width == before.width && after.height == before.height, file.getFileName() + ": size");
            int changed = 0;
            for (int y = 0; y < before.height; y++) {
                for (int x = 0; x < before.width; x++) {
                    boolean inArea = false;
                    for (float[] box : changedAreas) {
                        // The rectangle and a border's width or a highlight's rounded ends around it.
                        inArea |= x >= box[0] - 8 && x <= box[2] + 8 && y >= box[1] - 8 && y <= box[3] + 8;
                    }
                    if (!inArea && before.rgb[y * before.width + x] != after.rgb[y * after.width + x]) changed++;
                }
            }
            Check.equal(0, changed, file.getFileName() + ": pixels changed outside the edited annotations");
        }
    }

    /** The annotations the engine lists on page 0, found on a grid of points, by their rectangles. */
    private static java.util.Map<String, Annot> listedAnnotations(NativeKelvaneEngine engine, PeerPage page) {
        java.util.Map<String, Annot> found = new java.util.LinkedHashMap<>();
        for (int y = 3; y < page.height; y += 6) {
            for (int x = 3; x < page.width; x += 6) {
                Annot hit = engine.native_hitTestForAnnotation(x, y, 0);
                if (hit == null) continue;
                SparseArray rect = (SparseArray) engine.native_getAnnotParam(hit, 1).get(1);
                String key = rect.get(26) + " " + rect.get(27) + " " + rect.get(28) + " " + rect.get(29);
                found.putIfAbsent(key, hit);
            }
        }
        return found;
    }

    private static final java.util.regex.Pattern REFERENCE = java.util.regex.Pattern.compile("(\\d+) (\\d+) R");

    /** The references of the first page's "Annots", as qpdf reads them. */
    private static List<String> annotationRefs(Path file) throws Exception {
        String page = qpdfOutput("--show-pages", file.toString()).split("\n")[0].replaceAll("page 1: ", "").trim();
        String dictionary = qpdfOutput("--show-object=" + page.split(" ")[0], file.toString());
        List<String> refs = new java.util.ArrayList<>();
        int at = dictionary.indexOf("/Annots ");
        if (at < 0) return refs;
        String annots = dictionary.substring(at + 8);
        if (!annots.startsWith("[")) {
            // An array object of its own.
            annots = qpdfOutput("--show-object=" + annots.split(" ")[0], file.toString());
        }
        java.util.regex.Matcher matcher = REFERENCE.matcher(annots.substring(0, annots.indexOf(']')));
        while (matcher.find()) refs.add(matcher.group(1));
        return refs;
    }

    /**
     * The box of an annotation's "Rect" and "QuadPoints" (a highlight may
     * mark text outside its rectangle) in view space (y down from the top).
     */
    private static float[] viewRect(Path file, String number, int pageHeight) throws Exception {
        String dictionary = qpdfOutput("--show-object=" + number, file.toString());
        float[] box = {Float.MAX_VALUE, Float.MAX_VALUE, -Float.MAX_VALUE, -Float.MAX_VALUE};
        for (String key : new String[] {"/Rect [", "/QuadPoints ["}) {
            int at = dictionary.indexOf(key);
            if (at < 0) continue;
            String[] numbers = dictionary.substring(at + key.length(), dictionary.indexOf(']', at)).trim().split("\\s+");
            for (int i = 0; i + 1 < numbers.length; i += 2) {
                float x = Float.parseFloat(numbers[i]), y = pageHeight - Float.parseFloat(numbers[i + 1]);
                box = new float[] {Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)};
            }
        }
        return box;
    }

    private static String qpdfOutput(String option, String file) throws Exception {
        Process process = new ProcessBuilder("qpdf", option, file).redirectErrorStream(true).start();
        String output = new String(process.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.ISO_8859_1);
        process.waitFor();
        return output;
    }

    private static float[] boxOf(String key) {
        String[] parts = key.split(" ");
        float[] box = new float[4];
        for (int i = 0; i < 4; i++) box[i] = Float.parseFloat(parts[i]);
        return box;
    }

    private static PeerPage pdftoppm(Path file) throws Exception {
        Path out = file.resolveSibling(file.getFileName() + "-page");
        Check.equal(0, run("pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", file.toString(), out.toString()),
                "pdftoppm " + file.getFileName());
        return PeerPage.ofPnm(Files.readAllBytes(out.resolveSibling(out.getFileName() + ".ppm")));
    }

    /**
     * Every misuse answers a POMAXEException of its code with a message that
     * names the native and ends without a line break; afterwards the
     * document saves to the same bytes as before and still renders.
     */
    private static void checkMisuse(NativeKelvaneEngine engine, String rootUrl, Path root) throws Exception {
        engine.native_loadDocument(rootUrl + "/saved.pdf");
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        Annot live = engine.native_hitTestForAnnotation(530, 107, 0);
        Annot deleted = engine.native_createAnnot(1, note());
        engine.native_deleteAnnot(deleted);
        SparseArray liveBefore = engine.native_getAnnotParams(live);
        Check.isTrue(engine.native_saveDocument(rootUrl + "/before.pdf"), "saved before the misuse");

        SparseArray nanRect = note();
        ((SparseArray) nanRect.get(1)).put(26, Float.NaN);
        SparseArray noRect = new SparseArray();
        noRect.put(31, TEXT);
        SparseArray popup = note();
        popup.put(31, 1);
        SparseArray kindText = note();
        kindText.put(31, "Text");
        SparseArray twoColours = note();
        twoColours.put(5, new float[] {1, 0});
        SparseArray sevenQuads = highlight();
        sevenQuads.put(36, new float[7]);
        SparseArray tooManyQuads = highlight();
        tooManyQuads.put(36, new float[(65536 + 1) * 8]);
        SparseArray oddStroke = ink();
        Vector<float[]> odd = new Vector<>();
        odd.add(new float[] {1, 2, 3});
        oddStroke.put(30, odd);
        SparseArray unknownId = note();
        unknownId.put(99, 1);
        SparseArray infiniteQuads = highlight();
        infiniteQuads.put(36, new float[] {480, 100, 580, 100, 480, Float.POSITIVE_INFINITY, 580, 114});

        SparseArray noKind = new SparseArray();
        noKind.put(1, note().get(1));
        SparseArray noteQuads = note();
        noteQuads.put(36, new float[] {20, 40, 38, 40, 20, 58, 38, 58});
        SparseArray noteStrokes = note();
        Vector<float[]> stroke = new Vector<>();
        stroke.add(new float[] {20, 40, 38, 58});
        noteStrokes.put(30, stroke);
        SparseArray brightColour = note();
        brightColour.put(5, new float[] {5.0f, 0, 0});

        Object[][] cases = {
            // createAnnot: the page, then the properties.
            {REFUSED, "createAnnot: page 2147483647 is outside the document's pages 0 to 3",
                    (Runnable) () -> engine.native_createAnnot(Integer.MAX_VALUE, note())},
            {REFUSED, "createAnnot: page -1", (Runnable) () -> engine.native_createAnnot(-1, note())},
            {REFUSED, "createAnnot: the properties are null", (Runnable) () -> engine.native_createAnnot(0, null)},
            {REFUSED, "createAnnot: property 1 (Rect) holds a number under key 26 that is not finite",
                    (Runnable) () -> engine.native_createAnnot(0, nanRect)},
            {REFUSED, "createAnnot: property 1 (Rect) is needed", (Runnable) () -> engine.native_createAnnot(0, noRect)},
            {REFUSED, "createAnnot: property 31 (kind) 1 makes no annotation",
                    (Runnable) () -> engine.native_createAnnot(0, popup)},
            {REFUSED, "createAnnot: property 31 (kind) must be an Integer",
                    (Runnable) () -> engine.native_createAnnot(0, kindText)},
            {REFUSED, "createAnnot: property 5 (colour) has 2 components",
                    (Runnable) () -> engine.native_createAnnot(0, twoColours)},
            {REFUSED, "createAnnot: property 36 (quad points) holds 7 numbers",
                    (Runnable) () -> engine.native_createAnnot(0, sevenQuads)},
            {REFUSED, "createAnnot: property 36 (quad points) holds 65537 quadrilaterals: at most 65536",
                    (Runnable) () -> engine.native_createAnnot(0, tooManyQuads)},
            {REFUSED, "createAnnot: property 36 (quad points) holds a number that is not finite",
                    (Runnable) () -> engine.native_createAnnot(0, infiniteQuads)},
            {REFUSED, "createAnnot: property 30 (ink list) stroke 0 holds an odd count",
                    (Runnable) () -> engine.native_createAnnot(0, oddStroke)},
            {REFUSED, "createAnnot: property 99 is no annotation property",
                    (Runnable) () -> engine.native_createAnnot(0, unknownId)},
            {REFUSED, "createAnnot: property 31 (kind) is needed", (Runnable) () -> engine.native_createAnnot(0, noKind)},
            {REFUSED, "createAnnot: property 36 (quad points) is for Highlight annotations only",
                    (Runnable) () -> engine.native_createAnnot(0, noteQuads)},
            {REFUSED, "createAnnot: property 30 (ink list) is for Ink annotations only",
                    (Runnable) () -> engine.native_createAnnot(0, noteStrokes)},
            {REFUSED, "createAnnot: property 5 (colour) holds a component outside 0 to 1",
                    (Runnable) () -> engine.native_createAnnot(0, brightColour)},
            // The other annotation natives: the annotation, then the value.
            {REFUSED, "setAnnotParam: property 1 (Rect) must be a SparseArray",
                    (Runnable) () -> engine.native_setAnnotParam(live, 1, 7)},
            {REFUSED, "setAnnotParam: property 16 (page) is given at creation only",
                    (Runnable) () -> engine.native_setAnnotParam(live, 16, 2)},
            {REFUSED, "setAnnotParam: property 5 (colour) holds a component that is not finite",
                    (Runnable) () -> engine.native_setAnnotParam(live, 5, new float[] {Float.NaN, 0, 0})},
            {REFUSED, "setAnnotParam: property 5 (colour) holds a component outside 0 to 1",
                    (Runnable) () -> engine.native_setAnnotParam(live, 5, new float[] {0, -0.5f, 0})},
            {REFUSED, "setAnnotParam: property 30 (ink list) is for Ink annotations only",
                    (Runnable) () -> engine.native_setAnnotParam(live, 30, stroke)},
            {REFUSED, "setAnnotParam: property 0 (Contents) has no value",
                    (Runnable) () -> engine.native_setAnnotParam(live, 0, null)},
            {REFUSED, "setAnnotParam: the annotation is null", (Runnable) () -> engine.native_setAnnotParam(null, 0, "x")},
            {REFUSED, "getAnnotParams: the annotation is null", (Runnable) () -> engine.native_getAnnotParams(null)},
            {REFUSED, "getAnnotParams: the annotation is not one of the open document's",
                    (Runnable) () -> engine.native_getAnnotParams(deleted)},
            {REFUSED, "getAnnotParam: the annotation is not one of the open document's",
                    (Runnable) () -> engine.native_getAnnotParam(new Annot(), 0)},
            {REFUSED, "deleteAnnot: the annotation is not one of the open document's",
                    (Runnable) () -> engine.native_deleteAnnot(deleted)},
            {REFUSED, "hitTestForAnnotation: the point (x, y) must be finite",
                    (Runnable) () -> engine.native_hitTestForAnnotation(Double.NaN, 0, 0)},
            {REFUSED, "hitTestForAnnotation: page 99 is outside",
                    (Runnable) () -> engine.native_hitTestForAnnotation(10, 10, 99)},
            // Saves: each says why nothing was written.
            {SAVE_FAILED, "the document could not be saved: E_PDF_ZR_DOC_EXCEPTION",
                    (Runnable) () -> engine.native_saveDocument(rootUrl + "/before.pdf")},
            {SAVE_FAILED, "the document could not be saved: no target URL",
                    (Runnable) () -> engine.native_saveDocument(null)},
            {SAVE_FAILED, "the document could not be saved: E_PDF_ZR_DOC_EXCEPTION",
                    (Runnable) () -> engine.native_saveDocument("file:///no/such/partition/x.pdf")},
        };
        for (Object[] c : cases) {
            int code = (Integer) c[0];
            String start = (String) c[1];
            try {
                ((Runnable) c[2]).run();
                Check.fail(start + ": no exception");
            } catch (POMAXEException e) {
                Check.equal(code, e.getCode(), start + " (code)");
                String message = e.getMessage();
                Check.isTrue(message != null && message.startsWith(start), start + ": message was " + message);
                Check.isTrue(!message.endsWith("\n"), start + ": no line break at the end");
            }
        }
        // The reasons of the two failed saves.
        Check.isTrue(message(() -> engine.native_saveDocument(rootUrl + "/before.pdf")).endsWith("the target file exists"),
                "an existing target is named");
        Check.isTrue(message(() -> engine.native_saveDocument("file:///no/such/partition/x.pdf"))
                .endsWith("No such file or directory"), "a missing folder is named");
        Check.isTrue(message(() -> engine.native_saveDocument("http://example.org/x.pdf"))
                .endsWith("the URL names no file the document may be saved to"), "a refused URL is named");

        Check.isTrue(same(liveBefore, engine.native_getAnnotParams(live)), "the annotation is unchanged");
        Check.isTrue(engine.native_renderPDFPage(0, 0, 1.0).length > 0, "the document still renders");
        Check.isTrue(engine.native_saveDocument(rootUrl + "/after.pdf"), "saved after the misuse");
        Check.isTrue(Arrays.equals(Files.readAllBytes(root.resolve("before.pdf")), Files.readAllBytes(root.resolve("after.pdf"))),
                "the misuse changed nothing that is saved");

        engine.native_closeDocument();
        Check.raises(2, "Document not loaded", () -> engine.native_getAnnotParams(live), "after close: read");
        Check.raises(2, "Document not loaded", () -> engine.native_createAnnot(0, note()), "after close: create");
        Check.raises(2, "Document not loaded", () -> engine.native_saveDocument(rootUrl + "/closed.pdf"),
                "after close: save");
    }

    private static String message(Runnable action) {
        try {
            action.run();
        } catch (POMAXEException e) {
            return e.getMessage();
        }
        return "";
    }

    /** Equal property arrays: the same ids, numbers within 0.01. */
    private static boolean same(Object a, Object b) {
        if (a instanceof SparseArray && b instanceof SparseArray) {
            SparseArray x = (SparseArray) a, y = (SparseArray) b;
            if (x.size() != y.size()) return false;
            for (int i = 0; i < x.size(); i++) {
                if (x.keyAt(i) != y.keyAt(i) || !same(x.valueAt(i), y.valueAt(i))) return false;
            }
            return true;
        }
        if (a instanceof float[] && b instanceof float[]) {
            float[] x = (float[]) a, y = (float[]) b;
            if (x.length != y.length) return false;
            for (int i = 0; i < x.length; i++) {
                if (Math.abs(x[i] - y[i]) > 0.01f) return false;
            }
            return true;
        }
        if (a instanceof Vector && b instanceof Vector) {
            Vector<?> x = (Vector<?>) a, y = (Vector<?>) b;
            if (x.size() != y.size()) return false;
            for (int i = 0; i < x.size(); i++) {
                if (!same(x.get(i), y.get(i))) return false;
            }
            return true;
        }
        if (a instanceof Float && b instanceof Float) return Math.abs((Float) a - (Float) b) <= 0.01f;
        return a == null ? b == null : a.equals(b);
    }

    private static String show(Object value) {
        if (value instanceof SparseArray) {
            SparseArray x = (SparseArray) value;
            StringBuilder out = new StringBuilder("{");
            for (int i = 0; i < x.size(); i++) out.append(x.keyAt(i)).append('=').append(show(x.valueAt(i))).append(' ');
            return out.append('}').toString();
        }
        if (value instanceof float[]) return Arrays.toString((float[]) value);
        if (value instanceof Vector) {
            StringBuilder out = new StringBuilder("[");
            for (Object element : (Vector<?>) value) out.append(show(element)).append(' ');
            return out.append(']').toString();
        }
        return String.valueOf(value);
    }

    private static int run(String... command) throws Exception {
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        process.getInputStream().readAllBytes();
        return process.waitFor();
    }
}
