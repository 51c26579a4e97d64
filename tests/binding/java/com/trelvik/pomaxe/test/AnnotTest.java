package com.trelvik.pomaxe.test;

import android.util.SparseArray;
import com.trelvik.pomaxe.Annot;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.RectD;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * Annotations through the natives: a highlight and a note created on a
 * corpus page, read back, changed, saved to a copy and found again in the
 * copy by a hit test; a deleted note is gone. Geometry is in the view of the
 * page at its natural size (points, y down).
 */
public final class AnnotTest {
    private static final int HIGHLIGHT = 2;
    private static final int TEXT = 0;

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        System.loadLibrary("bookengine_test_hooks");
        Path root = Scratch.folder("annotations");
        String rootUrl = "file://" + root.toAbsolutePath();
        Hooks.mountFolder(rootUrl);
        Files.copy(new File(args[0], "font-type1-pdflatex-4-pages.pdf").toPath(), root.resolve("source.pdf"),
                StandardCopyOption.REPLACE_EXISTING);
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("AnnotTest", "1.0");

        engine.native_loadDocument(rootUrl + "/source.pdf");
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        // A highlight over a line of text (view space: y grows downwards).
        float[] quads = {100, 120, 400, 120, 100, 134, 400, 134};
        Annot highlight = engine.native_createAnnot(0, properties(HIGHLIGHT, 100, 120, 400, 134, quads));
        Check.isTrue(highlight != null, "highlight created");
        SparseArray read = engine.native_getAnnotParams(highlight);
        SparseArray rect = (SparseArray) read.get(1);
        Check.equal(100.0f, (Float) rect.get(26), "left edge read back in view space");
        Check.equal(120.0f, (Float) rect.get(27), "top edge read back in view space");
        Check.equal(134.0f, (Float) rect.get(29), "bottom edge read back in view space");
        float[] colour = (float[]) read.get(5);
        Check.equal(3, colour.length, "three colour components");
        Check.equal(0.0f, colour[2], "yellow has no blue");
        float[] back = (float[]) read.get(36);
        Check.equal(8, back.length, "one quadrilateral");
        Check.equal(134.0f, back[5], "quadrilateral corners read back in view space");
        Check.equal(0, (Integer) read.get(16), "on the first page");
        Check.isTrue(read.get(31) == null, "no kind among the properties");

        engine.native_setAnnotParam(highlight, 5, new float[] {0, 1, 0, 0});
        Check.equal(1.0f, ((float[]) engine.native_getAnnotParam(highlight, 5).get(5))[1], "colour changed");
        Check.equal(0, engine.native_getAnnotParam(highlight, 4).size(), "no property 4");

        Annot note = engine.native_createAnnot(0, properties(TEXT, 500, 300, 518, 318, null));
        Check.isTrue(note != null, "note created");
        engine.native_setAnnotParam(note, 0, "A note");
        Check.equal("A note", engine.native_getAnnotParam(note, 0).get(0), "contents");
        Annot hit = engine.native_hitTestForAnnotation(509, 309, 0);
        Check.isTrue(hit != null, "the note is hit");
        Check.equal("A note", engine.native_getAnnotParam(hit, 0).get(0), "the hit is the note");
        engine.native_deleteAnnot(note);
        Check.isTrue(engine.native_hitTestForAnnotation(509, 309, 0) == null, "a deleted note is not hit");

        Check.isTrue(engine.native_saveDocument(rootUrl + "/annotated.pdf"), "saved to a copy");
        engine.native_closeDocument();

        engine.native_loadDocument(rootUrl + "/annotated.pdf");
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        Annot found = engine.native_hitTestForAnnotation(250, 127, 0);
        Check.isTrue(found != null, "the saved highlight is hit in the copy");
        if (found != null) {
            float[] saved = (float[]) engine.native_getAnnotParam(found, 5).get(5);
            Check.equal(1.0f, saved[1], "its changed colour was saved");
        }
        Check.isTrue(engine.native_hitTestForAnnotation(509, 309, 0) == null, "the deleted note was not saved");
        checkSavedCopy(engine, root.resolve("annotated.pdf"), args[1]);
        engine.native_closeDocument();
        engine.native_closeEngine();
        Check.done("AnnotTest");
    }

    /**
     * The saved copy as other readers see it: pikepdf lists the highlight in
     * its changed colour (green) and no note, and the page painted through
     * the natives shows what pdftoppm shows of the copy, its text and the
     * highlight's appearance.
     */
    private static void checkSavedCopy(NativeKelvaneEngine engine, Path copy, String listingScript) throws Exception {
        java.util.List<String> listed = AnnotSaveTest.listedByPikepdf(copy, listingScript, "the saved copy");
        Check.equal(java.util.List.of("Highlight||0.000 1.000 0.000"), listed, "pikepdf lists the saved annotations");
        PeerPage theirs = PeerPage.draw("pdftoppm", copy.toFile(), 1, 72);
        if (theirs == null) return;
        engine.native_setupLayout(theirs.width, theirs.height, theirs.width, theirs.height, 72, false);
        RectD size = engine.native_getPageSize();
        int width = (int) (size.x1 - size.x0);
        int height = (int) (size.y1 - size.y0);
        BitmapBuffer page = engine.native_renderPDFPage(0, 0, 1.0);
        PeerPage.ofEngine(page, width, height).expectLike(theirs, "the saved copy's page 1", 0.02, 0.02, 0.03);
    }

    /** Kind, rectangle (its corners given bottom first) and yellow, with the quadrilaterals when given. */
    private static SparseArray properties(int kind, float x0, float y0, float x1, float y1, float[] quads) {
        SparseArray properties = AnnotSaveTest.properties(kind, x0, y1, x1, y0);
        properties.put(5, new float[] {1, 1, 0});
        if (quads != null) properties.put(36, quads);
        return properties;
    }
}
