package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.Selection;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * A tap on every word centre of every page answers: the corpus PDF files
 * (with and without the engine's faces served) and files made here whose
 * fonts have no program of their own (one page per standard font, a font
 * that is not one of them, a rotated page). Word centres are those of
 * pdftotext -bbox. The taps of a file run on a thread of their own with a
 * 1 MiB stack: one that has not answered within the limit fails the program
 * instead of hanging it. Arguments: the corpus's pdf folder (or "-"), a
 * folder for the files made here, the tests' data folder and the faces
 * folder.
 */
public final class TapTest {
    /** The most a file's taps may take, all together, under the sanitizers. */
    private static final int LIMIT_SECONDS = 240;

    /** User passwords of the corpus's encrypted files. */
    private static final Map<String, String> PASSWORDS = Map.of(
        "enc-qpdf-c-r2.pdf", "user1", "enc-qpdf-c-r3.pdf", "user2", "enc-qpdf-c-r4.pdf", "user2",
        "enc-qpdf-c-r5.pdf", "user3", "enc-qpdf-c-r6.pdf", "user4", "enc-r2-v1-rc4-40.pdf", "view",
        "enc-r3-v2-rc4-128.pdf", "view", "enc-r6-v5-aes256-linearized.pdf", "view",
        "enc-pdfjs-issue3371-aes-jbig2-jpx.pdf", "ELXRTQWS");

    /** The standard fonts, one page each. */
    static final String[] STANDARD_FONTS = {
        "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Helvetica", "Helvetica-Bold",
        "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold", "Courier-Oblique",
        "Courier-BoldOblique", "Symbol", "ZapfDingbats",
    };

    /** A word of pdftotext -bbox on a page of the given size. */
    record Word(int page, double width, double height, double x, double y, String text) {}

    /** The tap being made, for the report of one that never answers. */
    private static volatile String tapping = "";

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File made = new File(args[1]);
        made.mkdirs();
        File faces = ReflowTest.faces(new File(args[2]), new File(args[3]));
        List<File> files = new ArrayList<>();
        files.add(write(made, "standard-fonts.pdf", standardFontPages()));
        files.add(write(made, "fonts-without-program.pdf", otherFontPages()));
        int fixtures = files.size();
        if (!args[0].equals("-")) {
            File[] corpus = new File(args[0]).listFiles((dir, name) -> name.endsWith(".pdf"));
            java.util.Arrays.sort(corpus);
            files.addAll(List.of(corpus));
        }
        int taps = 0;
        for (boolean served : new boolean[] {false, true}) {
            for (int i = 0; i < files.size(); i++) {
                taps += tapAll(files.get(i), served ? faces : null, i < fixtures);
            }
        }
        Check.isTrue(taps > 5000, "taps made: " + taps);
        Check.done("TapTest");
    }

    static File write(File folder, String name, byte[] bytes) throws IOException {
        File file = new File(folder, name);
        Files.write(file.toPath(), bytes);
        return file;
    }

    /** Lines of words over the page, from its top to its bottom. */
    static String specimenContent() {
        StringBuilder content = new StringBuilder("BT /F1 14 Tf 16 TL 40 760 Td\n");
        for (int line = 0; line < 40; line++) {
            content.append("(Quick brown foxes jump over " + line + " lazy dogs) '\n");
        }
        return content.append("ET\n").toString();
    }

    static String stream(String content) {
        return "<< /Length " + content.length() + " >>\nstream\n" + content + "endstream";
    }

    /** A file of pages, each with one font and its content; `extra` goes into each page dictionary. */
    static byte[] pages(String[] fonts, String[] contents, String[] extra) {
        int n = fonts.length;
        List<String> objects = new ArrayList<>();
        objects.add("<< /Type /Catalog /Pages 2 0 R >>");
        StringBuilder kids = new StringBuilder();
        for (int i = 0; i < n; i++) kids.append(3 + 3 * i).append(" 0 R ");
        objects.add("<< /Type /Pages /Count " + n + " /Kids [" + kids + "] >>");
        for (int i = 0; i < n; i++) {
            int page = 3 + 3 * i;
            objects.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] " + extra[i]
                + " /Resources << /Font << /F1 " + (page + 1) + " 0 R >> >> /Contents " + (page + 2) + " 0 R >>");
            objects.add(fonts[i]);
            objects.add(stream(contents[i]));
        }
        return HostileDocumentTest.pdf(objects.toArray(new String[0]));
    }

    static byte[] standardFontPages() {
        int n = STANDARD_FONTS.length;
        String[] fonts = new String[n];
        String[] contents = new String[n];
        String[] extra = new String[n];
        for (int i = 0; i < n; i++) {
            fonts[i] = "<< /Type /Font /Subtype /Type1 /BaseFont /" + STANDARD_FONTS[i] + " >>";
            contents[i] = specimenContent();
            extra[i] = "";
        }
        return pages(fonts, contents, extra);
    }

    /** A TrueType and a Type 1 font that are no standard font, without programs; a rotated page. */
    static byte[] otherFontPages() {
        String widths = " /FirstChar 32 /LastChar 126 /Widths [" + "500 ".repeat(95) + "]";
        String descriptor = " /FontDescriptor << /Type /FontDescriptor /FontName /%s /Flags 32"
            + " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>";
        String trueType = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding"
            + widths + String.format(descriptor, "Arial,Bold") + " >>";
        String type1 = "<< /Type /Font /Subtype /Type1 /BaseFont /Garamond-Book"
            + " /Encoding << /Type /Encoding /Differences [32 /space 65 /A /B /C] >>" + widths
            + String.format(descriptor, "Garamond-Book") + " >>";
        String content = specimenContent();
        return pages(new String[] {trueType, type1, trueType}, new String[] {content, content, content},
            new String[] {"", "", "/Rotate 90"});
    }

    static String run(String... command) throws IOException, InterruptedException {
        Process process = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.DISCARD).start();
        String out = new String(process.getInputStream().readAllBytes(), "UTF-8");
        process.waitFor();
        return out;
    }

    /** The words of every page of `pdf`, as pdftotext -bbox gives them. */
    static List<Word> words(File pdf, String password) throws IOException, InterruptedException {
        List<String> command = new ArrayList<>(List.of("pdftotext", "-bbox"));
        if (password != null) command.addAll(List.of("-upw", password));
        command.addAll(List.of(pdf.getPath(), "-"));
        String xml = run(command.toArray(new String[0]));
        Matcher m = Pattern.compile("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.]+)\""
            + " yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>").matcher(xml);
        List<Word> out = new ArrayList<>();
        int page = -1;
        double width = 0;
        double height = 0;
        while (m.find()) {
            if (m.group(1) != null) {
                page++;
                width = Double.parseDouble(m.group(1));
                height = Double.parseDouble(m.group(2));
                continue;
            }
            double x = (Double.parseDouble(m.group(3)) + Double.parseDouble(m.group(5))) / 2;
            double y = (Double.parseDouble(m.group(4)) + Double.parseDouble(m.group(6))) / 2;
            out.add(new Word(page, width, height, x, y, m.group(7)));
        }
        return out;
    }

    /**
     * Taps every word of `pdf` on a fresh engine (faces served from `faces`
     * when given) and answers the number of taps. On the files made here
     * every tap on a word in Latin letters selects that word.
     */
    static int tapAll(File pdf, File faces, boolean fixture) throws Exception {
        String password = PASSWORDS.get(pdf.getName());
        List<Word> words = words(pdf, password);
        if (words.isEmpty()) return 0;
        String what = "taps on " + pdf.getName() + (faces != null ? " with faces" : "");
        int[] checked = new int[1];
        StringBuilder missed = new StringBuilder();
        Throwable[] thrown = new Throwable[1];
        Thread worker = new Thread(null, () -> {
            try {
                NativeKelvaneEngine engine = faces != null ? new ReflowTest.FolderAssets(faces) : new NativeKelvaneEngine();
                engine.native_initEngine("TapTest", "1.0");
                String url = ReflowTest.fileUrl(pdf);
                if (password != null) {
                    engine.native_loadDocument(url, password);
                } else {
                    engine.native_loadDocument(url);
                }
                int page = -1;
                for (Word w : words) {
                    if (w.page != page) {
                        page = w.page;
                        engine.native_setupLayout(w.width, w.height, (int) Math.ceil(w.width), (int) Math.ceil(w.height), 72, false);
                    }
                    tapping = "page " + w.page + " at (" + (int) w.x + ", " + (int) w.y + ") \"" + w.text + "\"";
                    Selection tap = engine.native_selectWordAtPoint(w.page, (int) w.x, (int) w.y);
                    // Words in Latin letters are selected and read back as
                    // pdftotext reads them.
                    if (!fixture || !w.text.matches("[A-Za-z0-9]+")) continue;
                    checked[0]++;
                    if (tap == null || tap.start == null) {
                        if (missed.length() < 300) missed.append(tapping).append("; ");
                    } else {
                        String text = engine.native_getText(tap.start.asDouble(), tap.end.asDouble());
                        if (!w.text.equals(text)) {
                            throw new AssertionError("the word at " + tapping + " reads " + text);
                        }
                    }
                }
                engine.native_closeEngine();
            } catch (Throwable t) {
                thrown[0] = t;
            }
        }, what, 1L << 20);
        worker.setDaemon(true);
        worker.start();
        worker.join(LIMIT_SECONDS * 1000L);
        if (worker.isAlive()) {
            // The tap holds the engine's lock for good: nothing else may run.
            System.out.println("FAILED: " + what + ": no answer after " + LIMIT_SECONDS + " s to the tap on " + tapping);
            Runtime.getRuntime().halt(1);
        }
        if (thrown[0] != null) Check.fail(what + ": " + thrown[0]);
        Check.isTrue(missed.length() == 0, what + ": taps that select no word: " + missed);
        if (fixture) Check.isTrue(checked[0] > words.size() / 2, what + ": words read back: " + checked[0]);
        return words.size();
    }
}
