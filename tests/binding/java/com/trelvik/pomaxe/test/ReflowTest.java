package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.AssetResult;
import android.graphics.Bitmap;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.util.Arrays;
import javax.imageio.ImageIO;

/**
 * Reflow documents through the natives: an XHTML chapter with a linked
 * sheet, a style element and style attributes, and an SVG file, each
 * painted by native_renderPage into int[] at two sizes equal to the pixels
 * the document's own renderer paints in C++; the chapter pages forward and
 * back alike, and the view's margins move and bound its ink. Arguments:
 * the tests' data folder and a folder for the engine's faces (laid out by
 * scripts/text_resources.py when missing).
 */
public final class ReflowTest {
    /** Serves "res:///" from a folder. */
    static class FolderAssets extends NativeKelvaneEngine {
        private final File folder;

        FolderAssets(File folder) { this.folder = folder; }

        @Override
        public AssetResult getAssetBytes(String url) {
            String path = url.startsWith("res:///") ? url.substring(7) : url;
            if (path.contains(":") || path.contains("..")) return null;
            File file = new File(folder, path);
            if (!file.isFile()) return null;
            try {
                byte[] bytes = Files.readAllBytes(file.toPath());
                return new AssetResult(bytes, bytes.length);
            } catch (IOException e) {
                return null;
            }
        }
    }

    static String fileUrl(File file) {
        return "file://" + file.toPath().toAbsolutePath().normalize().toUri().getRawPath();
    }

    /** Pixels of `page` painted into a bitmap that differ from `pixels`, its int[] paint. */
    static int bitmapDifferences(NativeKelvaneEngine engine, int page, int[] pixels, int w, int h) {
        Bitmap bitmap = Bitmap.createBitmap(w, h, Bitmap.Config.ARGB_8888);
        engine.native_renderPage(bitmap, page, 0);
        int differing = 0;
        for (int i = 0; i < w * h; i++) {
            int o = i * 4;
            int word = (bitmap.getRawByte(o + 3) << 24) | (bitmap.getRawByte(o) << 16)
                    | (bitmap.getRawByte(o + 1) << 8) | bitmap.getRawByte(o + 2);
            if (word != pixels[i]) differing++;
        }
        return differing;
    }

    static int countNear(int[] pixels, int rgb) {
        int n = 0;
        for (int p : pixels) {
            int dr = ((p >> 16) & 255) - ((rgb >> 16) & 255);
            int dg = ((p >> 8) & 255) - ((rgb >> 8) & 255);
            int db = (p & 255) - (rgb & 255);
            if (Math.abs(dr) < 40 && Math.abs(dg) < 40 && Math.abs(db) < 40) n++;
        }
        return n;
    }

    /**
     * An engine that opens books, its faces served from the folder of the
     * arguments (the corpus, the tests' data folder, the faces folder).
     */
    static NativeKelvaneEngine bookEngine(String program, String[] args) throws IOException, InterruptedException {
        File faces = faces(new File(args[1]), new File(args[2]));
        System.loadLibrary("bookengine");
        NativeKelvaneEngine engine = new FolderAssets(faces);
        engine.native_initEngine(program, "1.0");
        engine.native_enableEpubFormat();
        return engine;
    }

    /** The engine's faces in `faces`, laid out there from the tests' data folder when missing. */
    static File faces(File data, File faces) throws IOException, InterruptedException {
        if (!new File(faces, "fonts").isDirectory()) {
            Process script = new ProcessBuilder("/usr/bin/python3",
                    new File(data, "../../scripts/text_resources.py").getPath(), faces.getPath())
                    .inheritIO().start();
            Check.equal(0, script.waitFor(), "faces laid out");
        }
        return faces;
    }

    /** The box of the pixels darker than light grey: x0, y0, x1, y1 (x1, y1 past the last). */
    static int[] inkBox(int[] pixels, int w, int h) {
        int[] box = {w, h, 0, 0};
        for (int i = 0; i < w * h; i++) {
            int p = pixels[i];
            if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) >= 3 * 200) continue;
            box[0] = Math.min(box[0], i % w);
            box[1] = Math.min(box[1], i / w);
            box[2] = Math.max(box[2], i % w + 1);
            box[3] = Math.max(box[3], i / w + 1);
        }
        return box;
    }

    /**
     * The view's margins move the first page's ink by the top and left
     * margins and keep it inside all four.
     */
    private static void checkMargins(NativeKelvaneEngine engine, String chapter, int w, int h) {
        engine.native_loadDocument(chapter);
        engine.native_setupLayout(w, h, w, h, 96, "", 12, -1, 0, 0, 0, 0, false);
        int[] plain = inkBox(engine.native_renderPage(0, 0).pixels, w, h);
        int top = 30, right = 40, bottom = 50, left = 60;
        engine.native_setupLayout(w, h, w, h, 96, "", 12, -1, top, right, bottom, left, false);
        int[] inset = inkBox(engine.native_renderPage(0, 0).pixels, w, h);
        String what = "ink at margins " + Arrays.toString(inset) + " against " + Arrays.toString(plain);
        Check.equal(plain[0] + left, inset[0], what + ": left edge");
        Check.equal(plain[1] + top, inset[1], what + ": top edge");
        Check.isTrue(inset[2] <= w - right && inset[3] <= h - bottom, what + ": inside the right and bottom margins");
        engine.native_closeDocument();
    }

    /** The box {x0, y0, x1, y1} of the pixels near `rgb`, or null when there are none. */
    static int[] colourBox(int[] pixels, int w, int h, int rgb) {
        int[] box = null;
        for (int i = 0; i < w * h; i++) {
            int p = pixels[i];
            int dr = ((p >> 16) & 255) - ((rgb >> 16) & 255);
            int dg = ((p >> 8) & 255) - ((rgb >> 8) & 255);
            int db = (p & 255) - (rgb & 255);
            if (Math.abs(dr) >= 60 || Math.abs(dg) >= 60 || Math.abs(db) >= 60) continue;
            if (box == null) box = new int[] {w, h, 0, 0};
            box[0] = Math.min(box[0], i % w);
            box[1] = Math.min(box[1], i / w);
            box[2] = Math.max(box[2], i % w + 1);
            box[3] = Math.max(box[3], i / w + 1);
        }
        return box;
    }

    /**
     * A stand-alone SVG page larger than the view is scaled to fit it and
     * centred, as a fixed-layout page is; a smaller one is drawn at its own
     * size in the corner as before. The squares at the page's four corners
     * land where rsvg-convert draws them, scaled to the view's size with
     * the aspect kept (-w -h -a), moved by the centring offset.
     */
    static void checkSvgFitsTheView(NativeKelvaneEngine engine) throws Exception {
        if (!Check.tool("rsvg-convert")) {
            Check.skip("an SVG page larger than the view beside rsvg-convert: rsvg-convert missing");
            return;
        }
        int w = 600;
        int h = 800;
        int[] corners = {0xff0000, 0x00ff00, 0x0000ff, 0xff00ff};
        for (int[] page : new int[][] {{736, 1162}, {1200, 500}, {300, 200}}) {
            int pw = page[0];
            int ph = page[1];
            String svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + pw + "' height='" + ph + "'>"
                    + "<rect width='80' height='80' fill='#ff0000'/>"
                    + "<rect x='" + (pw - 80) + "' width='80' height='80' fill='#00ff00'/>"
                    + "<rect y='" + (ph - 80) + "' width='80' height='80' fill='#0000ff'/>"
                    + "<rect x='" + (pw - 80) + "' y='" + (ph - 80) + "' width='80' height='80' fill='#ff00ff'/></svg>";
            File file = Scratch.file("svgfit", ".svg");
            File png = Scratch.file("svgfit", ".png");
            try {
                Files.writeString(file.toPath(), svg);
                boolean larger = pw > w || ph > h;
                double scale = larger ? Math.min((double) w / pw, (double) h / ph) : 1;
                String[] command = larger
                        ? new String[] {"rsvg-convert", "-w", String.valueOf(w), "-h", String.valueOf(h), "-a",
                                file.getPath(), "-o", png.getPath()}
                        : new String[] {"rsvg-convert", file.getPath(), "-o", png.getPath()};
                Check.isTrue(Check.runs(command), "rsvg-convert draws " + pw + "x" + ph);
                java.awt.image.BufferedImage image = ImageIO.read(png);
                int ow = image.getWidth();
                int oh = image.getHeight();
                int[] oracle = image.getRGB(0, 0, ow, oh, null, 0, ow);
                double dx = larger ? (w - pw * scale) / 2 : 0;
                double dy = larger ? (h - ph * scale) / 2 : 0;
                engine.native_loadDocument(fileUrl(file));
                engine.native_setupLayout(w, h, w, h, 96, "", 12, -1, 0, 0, 0, 0, false);
                int[] shown = engine.native_renderPage(0, 0).pixels;
                engine.native_closeDocument();
                for (int rgb : corners) {
                    String what = String.format("corner %06x of %dx%d at %dx%d", rgb, pw, ph, w, h);
                    int[] want = colourBox(oracle, ow, oh, rgb);
                    int[] got = colourBox(shown, w, h, rgb);
                    Check.isTrue(want != null, what + ": drawn by rsvg-convert");
                    Check.isTrue(got != null, what + ": shown");
                    int[] expected = {(int) Math.round(want[0] + dx), (int) Math.round(want[1] + dy),
                            (int) Math.round(want[2] + dx), (int) Math.round(want[3] + dy)};
                    for (int k = 0; k < 4; k++) {
                        Check.isTrue(Math.abs(got[k] - expected[k]) <= 2,
                                what + ": " + Arrays.toString(got) + " where rsvg-convert's is "
                                        + Arrays.toString(expected));
                    }
                }
            } finally {
                file.delete();
                png.delete();
            }
        }
    }

    public static void main(String[] args) throws Exception {
        File data = new File(args[0], "reflow");
        File faces = faces(new File(args[0]), new File(args[1]));
        System.loadLibrary("bookengine_test_hooks");
        NativeKelvaneEngine engine = new FolderAssets(faces);
        engine.native_initEngine("ReflowTest", "1.0");

        String chapter = fileUrl(new File(data, "linked-chapter.xhtml"));
        String svg = fileUrl(new File(data, "shapes.svg"));
        for (int[] size : new int[][] {{300, 400}, {420, 260}}) {
            int w = size[0];
            int h = size[1];
            engine.native_loadDocument(chapter);
            engine.native_setupLayout(w, h, w, h, 96, "", 12, -1, 0, 0, 0, 0, false);
            int pages = engine.native_getPageCount();
            Check.isTrue(pages >= 1, "chapter pages at " + w + "x" + h);
            int[] first = engine.native_renderPage(0, 0).pixels;
            int[] expected = Hooks.reflowPaint(chapter, "application/xhtml+xml", w, h, 0);
            Check.isTrue(Arrays.equals(expected, first), "chapter page equals the C++ paint at " + w + "x" + h);
            Check.equal(0, bitmapDifferences(engine, 0, first, w, h), "chapter page into a bitmap at " + w + "x" + h);
            Check.isTrue(countNear(first, 0xa00000) > 50, "heading red from the style element");
            Check.isTrue(countNear(first, 0x0000c0) > 50, "blue from the style attribute");
            // Every page forward, then back: the same pixels.
            int[][] forward = new int[pages][];
            for (int page = 0; page < pages; page++) forward[page] = engine.native_renderPage(page, 0).pixels;
            for (int page = pages - 1; page >= 0; page--) {
                Check.isTrue(Arrays.equals(forward[page], engine.native_renderPage(page, 0).pixels),
                        "page " + page + " again at " + w + "x" + h);
            }
            int last = pages - 1;
            Check.isTrue(Arrays.equals(Hooks.reflowPaint(chapter, "application/xhtml+xml", w, h, last),
                    forward[last]), "last page equals the C++ paint at " + w + "x" + h);
            engine.native_closeDocument();

            engine.native_loadDocument(svg);
            engine.native_setupLayout(w, h, w, h, 96, "", 12, -1, 0, 0, 0, 0, false);
            Check.equal(1, engine.native_getPageCount(), "svg pages");
            int[] shapes = engine.native_renderPage(0, 0).pixels;
            Check.isTrue(Arrays.equals(Hooks.reflowPaint(svg, "image/svg+xml", w, h, 0), shapes),
                    "svg equals the C++ paint at " + w + "x" + h);
            Check.equal(0, bitmapDifferences(engine, 0, shapes, w, h), "svg into a bitmap at " + w + "x" + h);
            Check.isTrue(countNear(shapes, 0xc00000) > 120 * 80 * 9 / 10, "svg rectangle");
            Check.isTrue(countNear(shapes, 0xc000c0) > 200, "svg text in its fill colour");
            engine.native_closeDocument();
        }
        checkMargins(engine, chapter, 300, 400);
        checkSvgFitsTheView(engine);
        // A chapter that is not well-formed says where and why.
        Check.raises(9, null, () -> engine.native_loadDocument("data:application/xhtml+xml,%3Chtml%3E%3Cp%3E"),
                "not well-formed");
        // In a book the chapter opens only when its pages are counted: the
        // book has none, and asking for a page says why.
        engine.native_loadDocument(fileUrl(new File(args[0], "epub/unreadable-chapter.epub")));
        engine.native_setupLayout(300, 400, 300, 400, 96, false);
        Check.equal(0, engine.native_getPageCount(), "pages of a book whose chapter is unreadable");
        String why = null;
        try {
            engine.native_renderPDFPage(0, 0, 1.0);
        } catch (POMAXEException e) {
            why = e.getMessage();
        }
        Check.isTrue(why != null && why.startsWith("No more pages: location 0 ")
                && why.contains("unreadable-chapter.epub/a.xhtml E_XML_MISMATCHED_TAG 1 "),
                "the unread chapter's error: " + why);
        engine.native_closeDocument();
        engine.native_closeEngine();
        Check.done("ReflowTest");
    }
}
