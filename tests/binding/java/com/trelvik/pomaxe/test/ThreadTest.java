package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.AssetResult;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Queue;
import java.util.Set;
import java.util.concurrent.ConcurrentLinkedQueue;

/**
 * Eight Java threads calling natives at once, on one engine and on several,
 * while the resource provider is asked from Java and native threads: the
 * binding serialises them. Every call either works or raises one of the
 * codes a lookup or a load can raise.
 */
public final class ThreadTest {
    private static final int THREADS = 8;
    private static final long PHASE_NANOS = 2_000_000_000L;
    private static final Queue<String> failures = new ConcurrentLinkedQueue<>();

    static final class AssetEngine extends NativeKelvaneEngine {
        @Override
        public AssetResult getAssetBytes(String url) {
            byte[] bytes = url.getBytes(StandardCharsets.UTF_8);
            return new AssetResult(bytes, bytes.length);
        }
    }

    interface Step {
        void run(int thread, int round);
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine_test_hooks");
        AssetEngine shared = new AssetEngine();
        shared.native_initEngine("Reader", "1.0");
        runPhase("one engine", (thread, round) -> {
            callNatives(shared, thread, round, Set.of(2, 9));
        });
        shared.native_closeEngine();

        List<AssetEngine> engines = new ArrayList<>();
        for (int i = 0; i < THREADS; i++) engines.add(new AssetEngine());
        runPhase("several engines", (thread, round) -> {
            AssetEngine own = engines.get(thread);
            // Another thread's start-up or close may come between any two calls.
            if (round % 5 == 0) expect(() -> own.native_initEngine("Reader", "1.0"), Set.of());
            callNatives(own, thread, round, Set.of(1, 2, 9));
            if (round % 7 == 3) expect(own::native_closeEngine, Set.of(1));
        });
        for (AssetEngine e : engines) {
            try {
                e.native_closeEngine();
            } catch (POMAXEException ignored) {
                // Already closed by another thread's start-up.
            }
        }
        for (String failure : failures) Check.fail(failure);
        Check.isTrue(failures.isEmpty(), "no failure in any thread");
        Check.done("ThreadTest");
    }

    private static void callNatives(AssetEngine engine, int thread, int round, Set<Integer> codes) {
        expect(() -> engine.native_initBitmapBuffer(thread + 1, round + 1), codes);
        expect(() -> engine.native_setBackgroundColor(round), codes);
        expect(engine::native_enableEpubFormat, codes);
        expect(engine::native_getPageCount, codes);
        expect(engine::native_getTitle, codes);
        expect(() -> engine.native_loadDocument("data:,page"), codes);
        String url = "asset-" + thread + "-" + round;
        byte[] got = Hooks.fetchResource(url.getBytes(StandardCharsets.UTF_8), round % 2 == 0);
        // With no engine at that moment the provider has no Java side to ask.
        if (got != null && !url.equals(new String(got, StandardCharsets.UTF_8))) {
            failures.add("asset " + url + " came back as " + new String(got, StandardCharsets.UTF_8));
        }
    }

    private static void expect(Runnable call, Set<Integer> codes) {
        try {
            call.run();
        } catch (POMAXEException e) {
            if (!codes.contains(e.getCode())) failures.add("unexpected code " + e.getCode() + ": " + e);
        } catch (Throwable t) {
            failures.add("unexpected " + t);
        }
    }

    private static void runPhase(String name, Step step) throws InterruptedException {
        long end = System.nanoTime() + PHASE_NANOS;
        Thread[] threads = new Thread[THREADS];
        int[] rounds = new int[THREADS];
        for (int i = 0; i < THREADS; i++) {
            final int thread = i;
            threads[i] = new Thread(() -> {
                int round = 0;
                while (System.nanoTime() < end) step.run(thread, round++);
                rounds[thread] = round;
            });
            threads[i].start();
        }
        for (Thread t : threads) t.join();
        for (int i = 0; i < THREADS; i++) {
            Check.isTrue(rounds[i] > 0, name + ": thread " + i + " made progress");
        }
    }
}
