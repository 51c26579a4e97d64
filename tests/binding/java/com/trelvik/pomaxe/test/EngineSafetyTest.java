package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.AssetResult;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.nio.charset.StandardCharsets;

/**
 * Java code running inside a native (getEngine, setEngine, getAssetBytes)
 * that closes or replaces the engine; engine addresses that are not the live
 * engine's; empty, null and NUL-holding texts.
 */
public final class EngineSafetyTest {
    /** What the overridden methods do once when armed. */
    enum Action { NONE, CLOSE, INIT }

    static final class ReentrantEngine extends NativeKelvaneEngine {
        Action onGet = Action.NONE;
        Action onSet = Action.NONE;
        Action onAsset = Action.NONE;
        long forged;
        long firstPublished;

        @Override
        public long getEngine() {
            run(take(onGet));
            return forged != 0 ? forged : super.getEngine();
        }

        @Override
        public void setEngine(long address) {
            if (firstPublished == 0) firstPublished = address;
            super.setEngine(address);
            Action action = onSet;
            onSet = Action.NONE;
            run(action);
        }

        @Override
        public AssetResult getAssetBytes(String url) {
            Action action = onAsset;
            onAsset = Action.NONE;
            run(action);
            byte[] bytes = url.getBytes(StandardCharsets.UTF_8);
            return new AssetResult(bytes, bytes.length);
        }

        private Action take(Action action) {
            onGet = Action.NONE;
            return action;
        }

        private void run(Action action) {
            if (action == Action.CLOSE) native_closeEngine();
            if (action == Action.INIT) native_initEngine("Inner", "2.0");
        }
    }

    public static void main(String[] args) {
        System.loadLibrary("bookengine_test_hooks");
        checkTexts();
        checkReentry();
        checkAddresses();
        Check.done("EngineSafetyTest");
    }

    /** Empty texts are present texts; a text holding U+0000 is refused. */
    private static void checkTexts() {
        ReentrantEngine engine = new ReentrantEngine();
        // The first start-up in the process: empty texts raise nothing.
        engine.native_initEngine("", "");
        Check.isTrue(engine.getEngine() != 0, "engine of empty texts");
        Check.equal("", Hooks.versionInfo("product"), "empty product stored");
        expectLive(engine, "after empty texts");

        long address = engine.getEngine();
        Check.raises(1, "Invalid product name or version",
                () -> engine.native_initEngine("Reader\u0000x", "1.0"), "product with NUL");
        Check.raises(1, "Invalid product name or version",
                () -> engine.native_initEngine("Reader", "1.0\u0000"), "version with NUL");
        Check.equal(address, engine.getEngine(), "refused start-up leaves the engine");
        expectLive(engine, "after refused start-up");
        engine.native_closeEngine();
    }

    private static void checkReentry() {
        ReentrantEngine engine = new ReentrantEngine();
        engine.native_initEngine("Reader", "1.0");

        // getEngine closes the engine while a native looks it up: the native
        // refuses the address it was given, and nothing is used after free.
        engine.onGet = Action.CLOSE;
        Check.raises(1, "Kelvane engine not initialized",
                () -> engine.native_initBitmapBuffer(10, 10), "closed inside getEngine");
        expectClosed(engine, "after close inside getEngine");

        // getEngine starts a new engine: the lookup finds the new one.
        engine.native_initEngine("Reader", "1.0");
        engine.onGet = Action.INIT;
        engine.native_initBitmapBuffer(10, 10);
        expectLive(engine, "after start-up inside getEngine");

        // setEngine closes the engine it is handed.
        engine.onSet = Action.CLOSE;
        engine.native_initEngine("Reader", "1.0");
        expectClosed(engine, "after close inside setEngine");

        // setEngine starts another engine: the inner one is live, the outer
        // one is gone.
        engine.firstPublished = 0;
        engine.onSet = Action.INIT;
        engine.native_initEngine("Reader", "1.0");
        long outer = engine.firstPublished;
        long inner = engine.getEngine();
        expectLive(engine, "after start-up inside setEngine");
        if (outer != inner) {
            engine.forged = outer;
            Check.raises(1, "Kelvane engine not initialized",
                    () -> engine.native_enableEpubFormat(), "outer engine of a nested start-up");
            engine.forged = 0;
        }

        // getAssetBytes closes or replaces the engine while the resource
        // provider asks it: the provider finishes, from a Java or a native thread.
        for (boolean nativeThread : new boolean[] {false, true}) {
            engine.onAsset = Action.CLOSE;
            Check.equal("asset.bin", fetch("asset.bin", nativeThread), "asset while closing");
            expectClosed(engine, "after close inside getAssetBytes");
            engine.native_initEngine("Reader", "1.0");
            engine.onAsset = Action.INIT;
            Check.equal("asset.bin", fetch("asset.bin", nativeThread), "asset while replacing");
            expectLive(engine, "after start-up inside getAssetBytes");
        }
        engine.native_closeEngine();
    }

    /** Only the live engine's address is used. */
    private static void checkAddresses() {
        ReentrantEngine engine = new ReentrantEngine();
        engine.native_initEngine("Reader", "1.0");
        long first = engine.getEngine();
        engine.native_initEngine("Reader", "1.0");
        long second = engine.getEngine();
        // An application that kept the first address.
        if (first != second) expectRefused(engine, first, "address of a replaced engine");
        engine.native_closeEngine();

        // A closed engine's address, handed to a new Java engine.
        ReentrantEngine next = new ReentrantEngine();
        next.native_initEngine("Reader", "1.0");
        long live = next.getEngine();
        if (live != second) expectRefused(next, second, "address of a closed engine");
        for (long junk : new long[] {0x1234, -1L, live + 8, Long.MIN_VALUE}) {
            expectRefused(next, junk, "junk address " + Long.toHexString(junk));
        }
        // closeEngine of a junk address destroys nothing.
        next.forged = 0x5678;
        Check.raises(1, "Kelvane engine not initialized", next::native_closeEngine, "close junk");
        next.forged = 0;
        next.native_initEngine("Reader", "1.0");
        expectLive(next, "engine after refused addresses");
        next.native_closeEngine();
    }

    private static void expectRefused(ReentrantEngine engine, long address, String what) {
        engine.forged = address;
        Check.raises(1, "Kelvane engine not initialized",
                () -> engine.native_initBitmapBuffer(1, 1), what + ": initBitmapBuffer");
        Check.raises(1, "Kelvane engine not initialized", engine::native_enableEpubFormat,
                what + ": enableEpubFormat");
        Check.raises(1, "Kelvane engine not initialized", engine::native_getPageCount,
                what + ": getPageCount");
        engine.forged = 0;
    }

    /** A live engine without a document: engine natives work, document natives raise 2. */
    private static void expectLive(ReentrantEngine engine, String what) {
        engine.native_initBitmapBuffer(20, 30);
        engine.native_enableEpubFormat();
        Check.raises(2, "Document not loaded", engine::native_getPageCount, what);
    }

    private static void expectClosed(ReentrantEngine engine, String what) {
        Check.raises(1, "Kelvane engine not initialized", engine::native_enableEpubFormat, what);
        Check.isTrue(!Hooks.providersInstalled(), what + ": provider slots empty");
    }

    private static String fetch(String url, boolean nativeThread) {
        byte[] got = Hooks.fetchResource(url.getBytes(StandardCharsets.UTF_8), nativeThread);
        return got == null ? null : new String(got, StandardCharsets.UTF_8);
    }
}
