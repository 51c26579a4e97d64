package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * PDF files damaged in their structure, hostile (soft masks and Type 3
 * glyphs that use themselves) or nested deeper than any sound file (a
 * million q, forms, glyphs, soft masks, outlines, number trees and update
 * chains), through the natives on a thread with a 1 MiB stack, as an
 * Android background thread has: each loads, paints its one page, gives its
 * outline, its page's name and text within 60 s and 512 MiB more resident
 * memory, and the page shows the blue box painted before the damage and
 * the red one after it. Arguments: a folder for the files and their
 * generators (tests/pdf/paint/damaged_files.py, deep_files.py), which print
 * the names of the files they wrote.
 */
public final class HostilePdfTest {
    static final int SECONDS = 60;
    static final long MAX_GROWTH_KB = 512L << 10;
    static final int BLUE = 0xFF0000FF;
    static final int RED = 0xFFFF0000;

    /** The process's resident memory in KiB. */
    static long residentKb() {
        try {
            for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
                if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        } catch (IOException e) {
            Check.fail("/proc/self/status: " + e);
        }
        return 0;
    }

    /**
     * Runs the action on a thread with a 1 MiB stack; past `seconds` or
     * MAX_GROWTH_KB more resident memory the program fails.
     */
    static void onSmallStack(String what, int seconds, Runnable action) throws InterruptedException {
        Throwable[] thrown = new Throwable[1];
        Thread reader = new Thread(null, () -> {
            try {
                action.run();
            } catch (Throwable t) {
                thrown[0] = t;
            }
        }, "reader", 1 << 20);
        reader.setDaemon(true);
        long before = residentKb();
        long start = System.nanoTime();
        reader.start();
        reader.join(seconds * 1000L);
        if (reader.isAlive()) Check.fail(what + ": not finished after " + seconds + " s");
        long growth = residentKb() - before;
        System.out.printf("%-40s %6d ms, %7d KiB more resident%n", what, (System.nanoTime() - start) / 1000000, growth);
        Check.isTrue(growth < MAX_GROWTH_KB, what + ": " + growth + " KiB more resident");
        if (thrown[0] != null) Check.fail(what + ": " + thrown[0]);
    }

    /** How deep the outline's first branch goes, item by item through the natives. */
    static int outlineDepth(NativeTOCItem root) {
        int depth = 0;
        NativeTOCItem item = root;
        while (item.native_getTOCItemChildCount() > 0) {
            NativeTOCItem child = item.native_getTOCItemChild(0);
            if (item != root) item.native_releaseTOCItem();
            item = child;
            depth++;
        }
        if (item != root) item.native_releaseTOCItem();
        return depth;
    }

    /** Loads the file: one page of 200 x 200 pt showing both boxes; its outline, page name and text answer. */
    static void checkPage(NativeKelvaneEngine engine, String url, String what) throws InterruptedException {
        onSmallStack(what, SECONDS, () -> {
            engine.native_loadDocument(url);
            Check.equal(1, engine.native_getPageCount(), what + ": page count");
            engine.native_setupLayout(200, 200, 200, 200, 72, false);
            BitmapBuffer page = engine.native_renderPDFPage(0, 0, 1.0);
            Check.equal(200 * 200, page.pixels.length, what + ": pixels");
            Check.equal(Integer.toHexString(BLUE), Integer.toHexString(page.pixels[165 * 200 + 35]),
                    what + ": the box before the damage");
            Check.equal(Integer.toHexString(RED), Integer.toHexString(page.pixels[35 * 200 + 165]),
                    what + ": the box after the damage");
            NativeTOCItem outline = engine.native_getTOCRoot();
            int depth = outline != null ? outlineDepth(outline) : 0;
            String name = engine.native_getPageName(0);
            String text = engine.native_getText(0, 1);
            System.out.printf("%-40s outline %d deep, page name %s, text %s%n", what, depth, name,
                    text == null ? null : text.length() + " characters");
            Check.isTrue(!what.startsWith("deep-outline") || depth > 0, what + ": the outline's items");
            if (outline != null) outline.native_releaseTOCItem();
            engine.native_closeDocument();
        });
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        List<String> names = new ArrayList<>();
        for (int i = 1; i < args.length; i++) {
            Process generator = new ProcessBuilder("python3", args[i], folder.getPath()).start();
            try (BufferedReader lines = new BufferedReader(new InputStreamReader(generator.getInputStream()))) {
                for (String line; (line = lines.readLine()) != null;) names.add(line);
            }
            Check.equal(0, generator.waitFor(), args[i] + ": the generator's exit status");
        }
        Check.isTrue(!names.isEmpty(), "files generated");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("HostilePdfTest", "1.0");
        for (String name : names) {
            checkPage(engine, ReflowTest.fileUrl(new File(folder, name + ".pdf")), name);
        }
        // A trailer whose Root names the page (which names its parent node).
        String page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>";
        String content = "<< /Length 53 >>\nstream\n0 0 1 rg 10 10 50 50 re f 1 0 0 rg 140 140 50 50 re f\nendstream";
        checkPage(engine, HostileDocumentTest.save(folder, "root-is-page.pdf", HostileDocumentTest.pdf(page,
                "<< /Type /Pages /Count 1 /Kids [1 0 R] >>", content)), "root-is-page");
        engine.native_closeEngine();
        Check.done("HostilePdfTest");
    }
}
