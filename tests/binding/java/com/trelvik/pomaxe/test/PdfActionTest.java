package com.trelvik.pomaxe.test;

import android.util.SparseArray;
import com.trelvik.pomaxe.Annot;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.LinkInfo;
import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.io.File;
import java.time.LocalDate;
import java.time.ZoneOffset;

/**
 * Links, annotation hits, edits, page labels and refused arguments of a PDF
 * made here, through the natives. The pages are 200 points square; view
 * space is the page at its natural size with y down. Argument: a folder for
 * the generated file.
 */
public final class PdfActionTest {
    private static final int HIGHLIGHT = 2;

    /** Link annotations of page 1, in a row 20 points wide each along the top. */
    private static final String[] LINK_ACTIONS = {
        "/S /Named /N /NextPage", "/S /Named /N /PrevPage", "/S /Named /N /FirstPage", "/S /Named /N /LastPage",
        "/S /URI /URI (https://example.org/a%2Cb?q=%20x)", "/S /URI /URI (www.example.org/x)",
        "/S /URI /URI (javascript:alert\\(1\\))", "/S /GoToR /F (other.pdf) /D [0 /Fit]",
    };

    /** A three-page file with an empty page label tree. Page 0: a highlight, an ink drawing 11 units left of it
     * (listed after it), a free-text comment whose own appearance is a blue box, and a note without "M". */
    static byte[] fixture() {
        StringBuilder links = new StringBuilder("[");
        String[] objects = new String[20 + LINK_ACTIONS.length];
        objects[0] = "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [] >> >>";
        objects[1] = "<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] /MediaBox [0 0 200 200] >>";
        objects[2] = "<< /Type /Page /Parent 2 0 R /Annots [6 0 R 7 0 R 8 0 R 10 0 R] >>";
        objects[4] = "<< /Type /Page /Parent 2 0 R >>";
        objects[5] = "<< /Subtype /Highlight /Rect [20 100 120 120] /C [1 1 0] /P 3 0 R"
                + " /QuadPoints [20 120 120 120 20 100 120 100] >>";
        objects[6] = "<< /Subtype /Ink /Rect [0 95 9 125] /C [0 0 1] /P 3 0 R /InkList [[1 96 8 124]] >>";
        objects[7] = "<< /Subtype /FreeText /Rect [130 20 190 60] /P 3 0 R /Contents (Old) /DA (/Helv 12 Tf 0 g)"
                + " /AP << /N 9 0 R >> >>";
        objects[8] = "<< /Type /XObject /Subtype /Form /BBox [0 0 60 40] /Length 23 >>\nstream\n"
                + "0 0 1 rg 0 0 60 40 re f\nendstream";
        objects[9] = "<< /Subtype /Text /Rect [150 150 168 168] /P 3 0 R /Contents (A note) >>";
        for (int i = 0; i < LINK_ACTIONS.length; i++) {
            objects[20 + i] = "<< /Subtype /Link /Rect [" + (20 * i) + " 180 " + (20 * i + 20) + " 190] /Border [0 0 0]"
                    + " /A << " + LINK_ACTIONS[i] + " >> >>";
            links.append(' ').append(21 + i).append(" 0 R");
        }
        objects[3] = "<< /Type /Page /Parent 2 0 R /Annots " + links + " ] >>";
        for (int i = 0; i < objects.length; i++) {
            if (objects[i] == null) objects[i] = "null";
        }
        return HostileDocumentTest.pdf(objects);
    }

    /** The left edge (view space) of the annotation's rectangle. */
    private static float left(NativeKelvaneEngine engine, Annot annot) {
        return (Float) ((SparseArray) engine.native_getAnnotParam(annot, 1).get(1)).get(26);
    }

    /** The annotation whose rectangle holds the point wins; the nearest only when none holds it. */
    static void checkHits(NativeKelvaneEngine engine) {
        // Point (view space), left edge of the annotation hit or NaN for none.
        float[][] cases = {
            {22, 90, 20},   // in the highlight, 13 units from the ink on top of it
            {30, 85, 20},
            {16, 90, 20},   // in neither: the highlight is nearer
            {12, 90, 0},    // in neither: the ink is nearer
            {4, 72, 0},     // near the ink only
            {70, 60, Float.NaN},
        };
        for (float[] c : cases) {
            Annot hit = engine.native_hitTestForAnnotation(c[0], c[1], 0);
            String what = "hit at (" + c[0] + ", " + c[1] + ")";
            if (Float.isNaN(c[2])) {
                Check.isTrue(hit == null, what + ": none");
            } else {
                Check.isTrue(hit != null, what + ": an annotation");
                Check.equal(c[2], left(engine, hit), what + ": its left edge");
            }
        }
    }

    /** Page-turning buttons go to their page; addresses are kept as written; other actions are no links. */
    static void checkLinks(NativeKelvaneEngine engine) {
        // Per link of page 1: the page it goes to, or -1 with its address, or -1 with null for no link.
        Object[][] expected = {
            {2.0, null}, {0.0, null}, {0.0, null}, {2.0, null},
            {-1.0, "https://example.org/a%2Cb?q=%20x"}, {-1.0, "sibling"}, {-1.0, null}, {-1.0, null},
        };
        for (int i = 0; i < expected.length; i++) {
            LinkInfo link = engine.native_getLinkAtPoint(new Location(1, null), 20 * i + 10, 15, 0);
            String what = "link " + LINK_ACTIONS[i];
            double page = (Double) expected[i][0];
            String address = (String) expected[i][1];
            if (page < 0 && address == null) {
                Check.isTrue(link == null, what + ": no link");
            } else if (page >= 0) {
                Check.isTrue(link != null && link.target != null, what + ": an internal link");
                Check.equal(page, link.target.asDouble(), what + ": its page");
            } else {
                Check.isTrue(link != null && link.target == null, what + ": an external link");
                if (address.equals("sibling")) {
                    Check.isTrue(link.url.startsWith("file://") && link.url.endsWith("/www.example.org/x"),
                            what + ": beside the document, was " + link.url);
                } else {
                    Check.equal(address, link.url, what + ": its address");
                }
            }
        }
    }

    /** New annotations print; an edit dates the annotation; a free-text comment's new text is shown. */
    static void checkEdits(NativeKelvaneEngine engine) {
        SparseArray properties = AnnotSaveTest.properties(HIGHLIGHT, 20, 150, 60, 160);
        properties.put(36, new float[] {20, 150, 60, 150, 20, 160, 60, 160});
        Annot made = engine.native_createAnnot(0, properties);
        Check.equal(4, engine.native_getAnnotParam(made, 2).get(2), "a new annotation has the Print flag");

        Annot note = engine.native_hitTestForAnnotation(159, 41, 0);
        Check.equal("A note", engine.native_getAnnotParam(note, 0).get(0), "the note is hit");
        Object undated = engine.native_getAnnotParam(note, 12).get(12);
        Check.isTrue(undated == null || undated.equals(""), "the note has no modification date");
        engine.native_setAnnotParam(note, 0, "Changed");
        LocalDate today = LocalDate.now(ZoneOffset.UTC);
        String date = (String) engine.native_getAnnotParam(note, 12).get(12);
        Check.isTrue(date != null && (date.endsWith("/" + today.getYear()) || date.endsWith("/" + (today.getYear() + 1))),
                "an edit dates the note, was " + date);

        // The free-text comment at view (130..190, 140..180): its blue box, then its text.
        int centre = 160 * 200 + 160;
        Check.equal(0xFF0000FF, engine.native_renderPDFPage(0, 0, 1.0).pixels[centre], "the file's appearance");
        Annot comment = engine.native_hitTestForAnnotation(160, 160, 0);
        engine.native_setAnnotParam(comment, 0, "New");
        BitmapBuffer after = engine.native_renderPDFPage(0, 0, 1.0);
        Check.isTrue(after.pixels[centre] != 0xFF0000FF, "the new text's appearance replaces the file's");
    }

    /** Arguments that name no place or no text are refused with code 2, naming the native and the argument. */
    static void checkRefusals(NativeKelvaneEngine engine) {
        Location start = new Location(0, null);
        Object[][] cases = {
            {"getPageName: the position is negative", (Runnable) () -> engine.native_getPageName(-1)},
            {"getPageName: the position is not a number", (Runnable) () -> engine.native_getPageName(Double.NaN)},
            {"getText: the first position is not a number", (Runnable) () -> engine.native_getText(Double.NaN, 1)},
            {"getText: the second position is not a number", (Runnable) () -> engine.native_getText(0, Double.NaN)},
            {"getTextAfter: the position is not a number",
                    (Runnable) () -> engine.native_getTextAfter(Double.NaN, 5, 50)},
            {"nextPageLocation: the position is not a number",
                    (Runnable) () -> engine.native_nextPageLocation(Double.NaN)},
            {"findPageLocation: the position is not a number",
                    (Runnable) () -> engine.native_findPageLocation(Double.NaN, 1)},
            {"selectWordAtPoint: the position is not a number",
                    (Runnable) () -> engine.native_selectWordAtPoint(Double.NaN, 10, 10)},
            {"selectRange: the start is not a number", (Runnable) () -> engine.native_selectRange(Double.NaN, 1)},
            {"getBoxesFromPointToPoint: the position is not a number",
                    (Runnable) () -> engine.native_getBoxesFromPointToPoint(Double.NaN, 0, 0, 10, 10)},
            {"findText: the text is null", (Runnable) () -> engine.native_findText(start, null, 0, null, 5, 50)},
            {"findText: the start is null", (Runnable) () -> engine.native_findText(null, null, 0, "x", 5, 50)},
            {"findTextSimple: the text is null", (Runnable) () -> engine.native_findText(start, null, 0, null)},
        };
        for (Object[] c : cases) Check.raises(2, (String) c[0], (Runnable) c[1], (String) c[0]);
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        folder.mkdirs();
        String url = HostileDocumentTest.save(folder, "actions.pdf", fixture());
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("PdfActionTest", "1.0");
        engine.native_loadDocument(url);
        engine.native_setupLayout(200, 200, 200, 200, 72, false);

        // An empty label tree labels no page: each is named by its number and found by it.
        for (int page = 0; page < 3; page++) {
            String name = engine.native_getPageName(page);
            Check.equal(String.valueOf(page + 1), name, "page " + page + " name");
            Check.equal((double) page, engine.native_getPagePosition(name), "page " + page + " found by its name");
        }
        checkHits(engine);
        checkLinks(engine);
        checkEdits(engine);
        checkRefusals(engine);
        engine.native_closeDocument();
        engine.native_closeEngine();
        Check.done("PdfActionTest");
    }
}
