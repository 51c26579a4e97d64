package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;

/**
 * Hostile and damaged documents, made here, through the natives: each load
 * and first render must end within a time limit (a hang fails the program),
 * and the document still shows what it can. Argument: a folder for the
 * generated files.
 */
public final class HostileDocumentTest {
    /** Runs the action on a thread of its own; a run past the limit fails the program. */
    static void withinLimit(String what, int seconds, Runnable action) throws InterruptedException {
        Throwable[] thrown = new Throwable[1];
        Thread worker = new Thread(() -> {
            try {
                action.run();
            } catch (Throwable t) {
                thrown[0] = t;
            }
        });
        worker.setDaemon(true);
        worker.start();
        worker.join(seconds * 1000L);
        if (worker.isAlive()) Check.fail(what + ": not finished after " + seconds + " s");
        if (thrown[0] != null) Check.fail(what + ": " + thrown[0]);
    }

    /** A PDF file of the objects (numbered from 1) with a cross-reference table; the catalog is 1. */
    static byte[] pdf(String... objects) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        StringBuilder xref = new StringBuilder("xref\n0 " + (objects.length + 1) + "\n0000000000 65535 f \n");
        write(out, "%PDF-1.4\n");
        for (int i = 0; i < objects.length; i++) {
            xref.append(String.format("%010d 00000 n \n", out.size()));
            write(out, (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n");
        }
        int start = out.size();
        write(out, xref + "trailer\n<< /Size " + (objects.length + 1) + " /Root 1 0 R >>\nstartxref\n"
                + start + "\n%%EOF\n");
        return out.toByteArray();
    }

    static void write(ByteArrayOutputStream out, String text) {
        byte[] bytes = text.getBytes(StandardCharsets.ISO_8859_1);
        out.write(bytes, 0, bytes.length);
    }

    static String save(File folder, String name, byte[] bytes) throws IOException {
        File file = new File(folder, name);
        Files.write(file.toPath(), bytes);
        return ReflowTest.fileUrl(file);
    }

    static final String CONTENT = "<< /Length 29 >>\nstream\n0 0 1 rg 10 10 50 50 re f 0 g\nendstream";

    /** A page tree case: the objects after the catalog, and the pages it has. */
    record PageTreeCase(String name, int pages, String... objects) {}

    static final PageTreeCase[] PAGE_TREES = {
        new PageTreeCase("a Count of 213804087 over one page", 1,
            "<< /Type /Pages /Count 213804087 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>", CONTENT),
        new PageTreeCase("a Count of 2147483647 over two pages", 2,
            "<< /Type /Pages /Count 2147483647 /Kids [3 0 R 5 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>", CONTENT,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"),
        new PageTreeCase("kids that list the root before the pages", 2,
            "<< /Type /Pages /Count 2 /Kids [2 0 R 3 0 R 5 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>", CONTENT,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"),
    };

    static void checkPageTrees(NativeKelvaneEngine engine, File folder) throws Exception {
        for (PageTreeCase c : PAGE_TREES) {
            String[] objects = new String[c.objects().length + 1];
            objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
            System.arraycopy(c.objects(), 0, objects, 1, c.objects().length);
            checkPdfPages(engine, save(folder, "tree.pdf", pdf(objects)), c.name(), c.pages());
        }
        // The catalog names the page and the page the node: pdfinfo reads one page.
        checkPdfPages(engine, save(folder, "swapped.pdf", pdf(
                "<< /Type /Catalog /Pages 3 0 R >>",
                "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>", CONTENT)),
                "root and page swapped", 1);
    }

    /** Loads the file: `pages` pages, each painting its blue square, in scroll and page modes. */
    static void checkPdfPages(NativeKelvaneEngine engine, String url, String what, int pages)
            throws InterruptedException {
        withinLimit(what, 60, () -> {
            engine.native_loadDocument(url);
            Check.equal(pages, engine.native_getPageCount(), what + ": page count");
            engine.native_setupLayout(100, 100, 100, 100, 72, false);
            Check.equal(100.0, engine.native_getPageSize().x1, what + ": page width");
            for (int page = 0; page < pages; page++) {
                BitmapBuffer pixels = engine.native_renderPDFPage(page, 0, 1.0);
                Check.equal(0xFF0000FF, pixels.pixels[70 * 100 + 30], what + ": page " + page + " painted");
            }
            Check.raises(6, null, () -> engine.native_renderPDFPage(pages, 0, 1.0), what + ": no page after");
            engine.native_closeDocument();
        });
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        folder.mkdirs();
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("HostileDocumentTest", "1.0");
        checkPageTrees(engine, folder);
        engine.native_closeEngine();
        Check.done("HostileDocumentTest");
    }
}
