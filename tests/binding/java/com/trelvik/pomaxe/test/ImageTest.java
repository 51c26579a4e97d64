package com.trelvik.pomaxe.test;

import android.graphics.Bitmap;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.RectD;
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.Image;
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;

/**
 * Image files of the shared corpus opened from Java, painted at two zooms
 * into the int[] buffer and into a bitmap, and compared with the same file
 * decoded by the JDK's own decoders and scaled by area averaging. Both sides
 * are composited over white; the tolerance is a mean absolute difference of
 * 6 levels per channel at zoom 1 (decoders differ in their JPEG arithmetic)
 * and 20 at zoom 0.5 (the engine samples per device pixel, the oracle
 * averages areas: sharp test patterns differ most), and the bitmap must
 * match the int[] render within 2.
 */
public final class ImageTest {
    private static final String[] FILES = {
        "jpeg/testorig.jpg", "png/basn2c08.png", "bmp/g/rgb24.bmp", "gif/image-gif-anim-gr.gif",
    };

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("ImageTest", "1.0");
        for (String name : FILES) {
            File file = new File(folder, name);
            engine.native_loadDocument(urlOf(file));
            Check.equal(1, engine.native_getPageCount(), name + ": one page");
            engine.native_setupLayout(400, 400, 400, 400, 96, false);
            RectD size = engine.native_getPageSize();
            BufferedImage expected = ImageIO.read(file);
            Check.equal(expected.getWidth() + "x" + expected.getHeight(),
                    (int) size.x1 + "x" + (int) size.y1, name + ": natural size");
            for (double zoom : new double[] {1.0, 0.5}) {
                int w = (int) (size.x1 * zoom), h = (int) (size.y1 * zoom);
                BitmapBuffer buffer = engine.native_renderPDFPage(0, 0, zoom);
                Check.equal(w * h, buffer.length, name + " pixel count at " + zoom);
                int[] engineOnWhite = overWhite(buffer.pixels, w, h);
                int[] oracle = scaledOverWhite(expected, w, h);
                double limit = zoom == 1.0 ? 6 : 20;
                double difference = meanDifference(engineOnWhite, oracle);
                Check.isTrue(difference <= limit,
                        name + " at zoom " + zoom + ": mean difference " + difference);

                Bitmap bitmap = Bitmap.createBitmap(w, h, Bitmap.Config.ARGB_8888);
                engine.native_renderPDFPage(bitmap, 0, 0, 0, 0, w, h, zoom);
                int[] fromBitmap = new int[w * h];
                for (int y = 0; y < h; y++) {
                    for (int x = 0; x < w; x++) {
                        int word = bitmap.getPixelWord(x, y);  // bytes R, G, B, A
                        int r = word & 0xFF, g = (word >> 8) & 0xFF, b = (word >> 16) & 0xFF;
                        fromBitmap[y * w + x] = 0xFF000000 | (r << 16) | (g << 8) | b;
                    }
                }
                Check.isTrue(meanDifference(fromBitmap, engineOnWhite) <= 2,
                        name + " bitmap matches the int[] render at " + zoom);
            }
        }
        engine.native_closeEngine();
        Check.done("ImageTest");
    }

    /** A file:// URL, whose type the file's extension gives. */
    static String urlOf(File file) {
        return "file://" + file.getAbsoluteFile().toURI().getRawPath();
    }

    static int[] overWhite(int[] argb, int w, int h) {
        BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_ARGB);
        image.setRGB(0, 0, w, h, argb, 0, w);
        return flatten(image, w, h);
    }

    static int[] scaledOverWhite(BufferedImage source, int w, int h) {
        Image scaled = source.getScaledInstance(w, h, Image.SCALE_AREA_AVERAGING);
        BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_ARGB);
        Graphics2D g = image.createGraphics();
        g.drawImage(scaled, 0, 0, null);
        g.dispose();
        return flatten(image, w, h);
    }

    static int[] flatten(BufferedImage image, int w, int h) {
        BufferedImage white = new BufferedImage(w, h, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = white.createGraphics();
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, w, h);
        g.drawImage(image, 0, 0, null);
        g.dispose();
        return white.getRGB(0, 0, w, h, null, 0, w);
    }

    static double meanDifference(int[] a, int[] b) {
        long sum = 0;
        for (int i = 0; i < a.length; i++) {
            for (int shift = 0; shift < 24; shift += 8) {
                sum += Math.abs(((a[i] >> shift) & 0xFF) - ((b[i] >> shift) & 0xFF));
            }
        }
        return sum / (3.0 * a.length);
    }
}
