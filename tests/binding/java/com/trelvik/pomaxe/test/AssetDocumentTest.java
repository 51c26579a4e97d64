package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.AssetResult;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.RectD;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import javax.imageio.ImageIO;

/**
 * Documents an application serves through getAssetBytes: the kind comes from
 * the bytes (then the name), the asset is asked for once however often the
 * page is rendered, and bytes no kind reads are refused as such.
 *
 * Argument: the folder of the render tests' fixtures.
 */
public final class AssetDocumentTest {
    /** Serves one byte array under every name and counts the requests. */
    static final class OneAsset extends NativeKelvaneEngine {
        final List<String> asked = new ArrayList<>();
        byte[] bytes;

        @Override
        public synchronized AssetResult getAssetBytes(String url) {
            asked.add(url);
            return new AssetResult(bytes, bytes.length);
        }
    }

    /** Fixed-seed noise: nothing a PNG encoder can pack small. */
    static BufferedImage noiseImage(int width, int height) {
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        Random random = new Random(3);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) image.setRGB(x, y, random.nextInt() & 0xffffff);
        }
        return image;
    }

    /** Resets the process's peak resident size to the current one and answers it, in bytes. */
    static long resetPeakMemory() throws Exception {
        Files.writeString(Path.of("/proc/self/clear_refs"), "5");
        return peakMemory();
    }

    /** The process's peak resident size (VmHWM) in bytes. */
    static long peakMemory() throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmHWM:")) return Long.parseLong(line.replaceAll("[^0-9]", "")) << 10;
        }
        throw new IllegalStateException("no VmHWM in /proc/self/status");
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        byte[] png = Files.readAllBytes(Path.of(args[0], "palette-short.png"));
        OneAsset engine = new OneAsset();
        engine.native_initEngine("AssetDocumentTest", "1.0");

        // A PNG under a PNG name, under a name that says nothing, under a
        // name of another kind: the bytes decide.
        engine.bytes = png;
        for (String url : new String[] {"res:///cover.png", "res:///cover.bin", "res:///cover.epub"}) {
            engine.asked.clear();
            engine.native_loadDocument(url);
            Check.equal(1, engine.native_getPageCount(), url + ": one page");
            engine.native_setupLayout(40, 40, 40, 40, 96, false);
            RectD size = engine.native_getPageSize();
            Check.equal("4x1", (int) size.x1 + "x" + (int) size.y1, url + ": the picture's size");
            for (double zoom : new double[] {1, 3, 2, 1}) {
                BitmapBuffer page = engine.native_renderPDFPage(0, 0, zoom);
                Check.equal(page.length, page.pixels.length, url + ": pixels at zoom " + zoom);
            }
            Check.equal(List.of(url.substring(7)), engine.asked, url + ": asked once, rendered four times");
        }

        // A picture larger than one block of the asset stream (a noise PNG of
        // 360 KiB) is read block by block and decodes as it does in one
        // piece: equal to the JDK's own decoder.
        BufferedImage noise = noiseImage(300, 400);
        ByteArrayOutputStream encoded = new ByteArrayOutputStream();
        ImageIO.write(noise, "png", encoded);
        engine.bytes = encoded.toByteArray();
        Check.isTrue(engine.bytes.length > (64 << 10), "the noise PNG: more than one block");
        engine.native_loadDocument("res:///noise.png");
        engine.native_setupLayout(300, 400, 300, 400, 96, false);
        BitmapBuffer picture = engine.native_renderPDFPage(0, 0, 1);
        Check.equal(300 * 400, picture.length, "the noise PNG: the picture's pixels");
        int differing = 0;
        for (int i = 0; i < picture.length; i++) {
            if (picture.pixels[i] != noise.getRGB(i % 300, i / 300)) differing++;
        }
        Check.equal(0, differing, "the noise PNG: pixels unlike the JDK's decode");

        // Bytes no kind reads: said so, with the URL, whether or not EPUB
        // packages are enabled.
        byte[] random = new byte[4096];
        new Random(5).nextBytes(random);
        engine.bytes = random;
        Check.raises(9, "not a recognised document: res:///notes.bin",
                () -> engine.native_loadDocument("res:///notes.bin"), "random bytes");
        engine.native_enableEpubFormat();
        Check.raises(9, "not a recognised document: res:///notes.bin",
                () -> engine.native_loadDocument("res:///notes.bin"), "random bytes, EPUB enabled");

        // 64 MiB of random bytes are read once and refused; the time is
        // printed for the record (speed is measured by the benchmarks).
        engine.bytes = new byte[64 << 20];
        new Random(6).nextBytes(engine.bytes);
        long started = System.nanoTime();
        Check.raises(9, "not a recognised document: res:///huge.bin",
                () -> engine.native_loadDocument("res:///huge.bin"), "64 MiB of random bytes");
        System.out.println("AssetDocumentTest: 64 MiB asset refused in "
                + (System.nanoTime() - started) / 1_000_000 + " ms");

        // 100 MiB of random bytes behind a PNG signature: the document reads
        // the array block by block and stops at the first the decoder
        // refuses, so the process's peak memory barely moves (a copy of the
        // asset would add 100 MiB).
        engine.bytes = new byte[100 << 20];
        new Random(7).nextBytes(engine.bytes);
        System.arraycopy(png, 0, engine.bytes, 0, 8);
        engine.native_loadDocument("res:///noise.png");
        engine.native_setupLayout(40, 40, 40, 40, 96, false);
        started = System.nanoTime();
        long before = resetPeakMemory();
        Check.raises(4, null, () -> engine.native_renderPDFPage(0, 0, 1), "100 MiB of noise behind a PNG signature");
        long grown = peakMemory() - before;
        Check.isTrue(grown < (16L << 20), "peak memory grew by " + (grown >> 20) + " MiB reading 100 MiB of noise");
        System.out.println("AssetDocumentTest: 100 MiB PNG of noise refused in "
                + (System.nanoTime() - started) / 1_000_000 + " ms, peak memory +" + (grown >> 10) + " KiB");

        engine.native_closeEngine();
        Check.done("AssetDocumentTest");
    }
}
