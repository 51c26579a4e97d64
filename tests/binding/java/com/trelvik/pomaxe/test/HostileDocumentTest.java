package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

/**
 * Hostile and damaged documents, made here, through the natives: each load
 * and first render must end within a time limit (a hang fails the program),
 * and the document still shows what it can. Argument: a folder for the
 * generated files.
 */
public final class HostileDocumentTest {
    /**
     * Runs the action on a thread of its own, with the stack of a main thread
     * (8 MiB); a run past the limit fails the program.
     */
    static void withinLimit(String what, int seconds, Runnable action) throws InterruptedException {
        withinLimit(what, seconds, 8L << 20, action);
    }

    /** The same on a thread with a stack of stackBytes. */
    static void withinLimit(String what, int seconds, long stackBytes, Runnable action) throws InterruptedException {
        Throwable[] thrown = new Throwable[1];
        Thread worker = new Thread(null, () -> {
            try {
                action.run();
            } catch (Throwable t) {
                thrown[0] = t;
            }
        }, what, stackBytes);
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

    static final String XHTML = "<html xmlns='http://www.w3.org/1999/xhtml'"
            + " xmlns:svg='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>";

    /** A chapter of the body, with the head. */
    static String chapter(String head, String body) {
        return "<?xml version='1.0' encoding='utf-8'?>" + XHTML + "<head><title>c</title>" + head + "</head><body>"
                + body + "</body></html>";
    }

    /** The chapter that shows after the hostile one: a paragraph of dark text. */
    static final String WELL_FORMED = chapter("", "<p style='font-size:40px'>Words that still show.</p>");

    /**
     * An EPUB package of the files (name, then text), the chapters (.xhtml, .svg)
     * in the spine in the given order.
     */
    static byte[] epub(List<String[]> files) throws IOException {
        StringBuilder manifest = new StringBuilder();
        StringBuilder spine = new StringBuilder();
        for (int i = 0; i < files.size(); i++) {
            String name = files.get(i)[0];
            String type = name.endsWith(".xhtml") ? "application/xhtml+xml"
                    : name.endsWith(".svg") ? "image/svg+xml" : name.endsWith(".css") ? "text/css" : "text/plain";
            manifest.append("<item id='f").append(i).append("' href='").append(name).append("' media-type='")
                    .append(type).append("'/>");
            if (!type.startsWith("text/")) spine.append("<itemref idref='f").append(i).append("'/>");
        }
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (ZipOutputStream zip = new ZipOutputStream(bytes)) {
            byte[] mimetype = "application/epub+zip".getBytes(StandardCharsets.US_ASCII);
            ZipEntry first = new ZipEntry("mimetype");
            first.setMethod(ZipEntry.STORED);
            first.setSize(mimetype.length);
            CRC32 crc = new CRC32();
            crc.update(mimetype);
            first.setCrc(crc.getValue());
            zip.putNextEntry(first);
            zip.write(mimetype);
            List<String[]> all = new ArrayList<>(files);
            all.add(new String[] {"META-INF/container.xml", "<?xml version='1.0'?><container version='1.0'"
                    + " xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles><rootfile"
                    + " full-path='content.opf' media-type='application/oebps-package+xml'/></rootfiles></container>"});
            all.add(new String[] {"content.opf", "<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf'"
                    + " version='2.0' unique-identifier='id'><metadata xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                    + "<dc:title>Hostile</dc:title><dc:identifier id='id'>x</dc:identifier><dc:language>en"
                    + "</dc:language></metadata><manifest>" + manifest + "</manifest><spine>" + spine
                    + "</spine></package>"});
            for (String[] file : all) {
                zip.putNextEntry(new ZipEntry(file[0]));
                zip.write(file[1].getBytes(StandardCharsets.UTF_8));
            }
        }
        return bytes.toByteArray();
    }

    /**
     * A hostile book: its first chapter (and the files it links), then the
     * well-formed one; a refused first chapter shows no page.
     */
    record BookCase(String name, boolean refused, String... files) {}

    static String repeat(String text, int times) { return text.repeat(times); }

    static BookCase[] hostileBooks() {
        StringBuilder bomb = new StringBuilder("<svg:svg width='100' height='100'><svg:defs>"
                + "<svg:rect id='l0' width='1' height='1'/>");
        for (int level = 1; level <= 10; level++) {
            bomb.append("<svg:g id='l").append(level).append("'>")
                    .append(repeat("<svg:use xlink:href='#l" + (level - 1) + "'/>", 10)).append("</svg:g>");
        }
        bomb.append("</svg:defs><svg:use xlink:href='#l10'/></svg:svg>");
        return new BookCase[] {
            new BookCase("a sheet that imports itself", false,
                "a.xhtml", chapter("<link rel='stylesheet' href='a.css'/>", "<p>Imported.</p>"),
                "a.css", "@import 'a.css'; p { color: #333 }"),
            new BookCase("a sheet that imports itself twenty times", false,
                "a.xhtml", chapter("<link rel='stylesheet' href='a.css'/>", "<p>Imported.</p>"),
                "a.css", repeat("@import 'a.css';", 20) + " p { color: #333 }"),
            new BookCase("a use of itself", false,
                "a.xhtml", chapter("", "<svg:svg width='100' height='100'><svg:use id='u' xlink:href='#u'/>"
                    + "</svg:svg>")),
            new BookCase("a use of its ancestor", false,
                "a.xhtml", chapter("", "<svg:svg width='100' height='100'><svg:g id='g'><svg:rect width='5'"
                    + " height='5'/><svg:use x='5' xlink:href='#g'/></svg:g></svg:svg>")),
            new BookCase("an SVG spine document whose use names its ancestor", false,
                "a.svg", "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'"
                    + " width='100' height='100'><g id='g'><rect width='5' height='5'/><use x='5'"
                    + " xlink:href='#g'/></g></svg>"),
            new BookCase("ten levels of ten uses", false, "a.xhtml", chapter("", bomb.toString())),
            // 8 MB passes the 4 MB of a chapter that are read, as 50 MB would.
            new BookCase("one text node of 8 MB", false, "a.xhtml",
                chapter("", "<p>" + repeat("word ", (8 << 20) / 5) + "</p>")),
            new BookCase("one word of 8 MB", false, "a.xhtml", chapter("", "<p>" + repeat("a", 8 << 20) + "</p>")),
            new BookCase("200,000 nested divs", true, "a.xhtml",
                chapter("", repeat("<div>", 200000) + "deep" + repeat("</div>", 200000))),
            new BookCase("a billion laughs", true, "a.xhtml", laughs()),
            new BookCase("an entity of 100 KB used 100,000 times", true, "a.xhtml",
                "<?xml version='1.0'?><!DOCTYPE html [<!ENTITY big '" + repeat("x", 100 << 10) + "'>]>" + XHTML
                    + "<head><title>c</title></head><body><p>" + repeat("&big;", 100000) + "</p></body></html>"),
            new BookCase("a data: style sheet of 8 MB", true, "a.xhtml",
                chapter("<link rel='stylesheet' href='data:text/css," + repeat("p%7Bcolor:red%7D", (8 << 20) >> 4)
                    + "'/>", "<p>Styled.</p>")),
        };
    }

    /** Nine levels of ten entities each: a billion "lol"s. */
    static String laughs() {
        StringBuilder dtd = new StringBuilder("<!ENTITY lol0 'lol'>");
        for (int level = 1; level <= 9; level++) {
            dtd.append("<!ENTITY lol").append(level).append(" '")
                    .append(repeat("&lol" + (level - 1) + ";", 10)).append("'>");
        }
        return "<?xml version='1.0'?><!DOCTYPE html [" + dtd + "]>" + XHTML
                + "<head><title>c</title></head><body><p>&lol9;</p></body></html>";
    }

    static void checkHostileBooks(NativeKelvaneEngine engine, File folder) throws Exception {
        for (BookCase c : hostileBooks()) {
            List<String[]> files = new ArrayList<>();
            for (int i = 0; i < c.files().length; i += 2) files.add(new String[] {c.files()[i], c.files()[i + 1]});
            files.add(new String[] {"z.xhtml", WELL_FORMED});
            String url = save(folder, "book.epub", epub(files));
            withinLimit(c.name(), 120, () -> {
                engine.native_loadDocument(url);
                engine.native_setupLayout(300, 400, 300, 400, 96, "", 12, 0xFFFFFFFF, 0, 0, 0, 0, false);
                int pages = engine.native_getPageCount();
                Check.isTrue(pages >= (c.refused() ? 1 : 2), c.name() + ": pages of the chapters shown, " + pages);
                int[] first = engine.native_renderPage(0, 0).pixels;
                Check.isTrue(first.length == 300 * 400, c.name() + ": first page painted");
                int[] last = engine.native_renderPage(pages - 1, 0).pixels;
                Check.isTrue(ReflowTest.countNear(last, 0x000000) > 100, c.name() + ": the last chapter's words");
                engine.native_closeDocument();
            });
        }
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        folder.mkdirs();
        NativeKelvaneEngine engine = new ReflowTest.FolderAssets(ReflowTest.faces(new File(args[1]), new File(args[2])));
        engine.native_initEngine("HostileDocumentTest", "1.0");
        engine.native_enableEpubFormat();
        checkPageTrees(engine, folder);
        checkHostileBooks(engine, folder);
        engine.native_closeEngine();
        Check.done("HostileDocumentTest");
    }
}
