package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.AssetResult;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.RectD;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;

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

        // Bytes no kind reads: said so, with the URL, whether or not EPUB
        // packages are enabled.
        byte[] random = new byte[4096];
        new Random(5).nextBytes(random);
        engine.bytes = random;
        Check.raises(9, "not a recognised document: res:///notes.bin\n",
                () -> engine.native_loadDocument("res:///notes.bin"), "random bytes");
        engine.native_enableEpubFormat();
        Check.raises(9, "not a recognised document: res:///notes.bin\n",
                () -> engine.native_loadDocument("res:///notes.bin"), "random bytes, EPUB enabled");

        // 64 MiB of random bytes are read once and refused; the time is
        // printed for the record (speed is measured by the benchmarks).
        engine.bytes = new byte[64 << 20];
        new Random(6).nextBytes(engine.bytes);
        long started = System.nanoTime();
        Check.raises(9, "not a recognised document: res:///huge.bin\n",
                () -> engine.native_loadDocument("res:///huge.bin"), "64 MiB of random bytes");
        System.out.println("AssetDocumentTest: 64 MiB asset refused in "
                + (System.nanoTime() - started) / 1_000_000 + " ms");

        engine.native_closeEngine();
        Check.done("AssetDocumentTest");
    }
}
