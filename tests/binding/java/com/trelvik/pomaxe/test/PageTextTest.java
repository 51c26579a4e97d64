package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.SearchResult;
import com.trelvik.pomaxe.Selection;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * Page text of small files made here, each against pdftotext of the same
 * file in the same run: a fault's file beside the same file without the
 * fault. ToUnicode programs with tokens a CMap does not know, a ToUnicode
 * that cannot be read at all, Latin in a vertical font, ligature glyph
 * names, letter-spaced text, a content stream whose Length is too long,
 * text outside the page,
 * a damaged page between two good ones (text and search go on around it),
 * taps on the words of two blocks with no space between, form field values whose fonts only the form's
 * shared resources hold, an embedded TrueType CID font without a ToUnicode, and the font
 * kinds of font_text_fixtures.py. Arguments: a folder for the files made here, the corpus's
 * fonts folder (or "-") and the fixture script.
 */
public final class PageTextTest {
    static String cmap(String header, String body) {
        return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + header
            + "\n/CMapType 2 def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n" + body
            + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
    }

    static final String SYSTEM_INFO =
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def";
    static final String HELLO = "5 beginbfchar <0001> <0048> <0002> <0065> <0003> <006C> <0004> <006F> <0005> <0020>"
        + " endbfchar\n1 beginbfrange <0006> <0008> [<0057> <0072> <0064>] endbfrange";
    /** "Hello World" in the codes of HELLO. */
    static final String HELLO_CODES = "<00010002000300030004000500060004000700030008>";

    /** A Type 0 font without a program whose text only its ToUnicode gives. */
    static String type0(int toUnicode) {
        return type0(toUnicode, "Identity-H");
    }

    static String type0(int toUnicode, String encoding) {
        return "<< /Type /Font /Subtype /Type0 /BaseFont /Unnamed /Encoding /" + encoding + " /DescendantFonts [<< /Type /Font"
            + " /Subtype /CIDFontType2 /BaseFont /Unnamed /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
            + " /Supplement 0 >> /DW 600 /FontDescriptor << /Type /FontDescriptor /FontName /Unnamed /Flags 32"
            + " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >> >>]"
            + " /ToUnicode " + toUnicode + " 0 R >>";
    }

    static final String SIMPLE = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding"
        + " /ToUnicode %d 0 R >>";

    /** Ligature names of a standard font's Differences, without ToUnicode. */
    static final String LIGATURES = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding"
        + " /Differences [1 /f_i /f_f_i /f_l /f_f /uni0066_uni0069 /u0066_u006C /T_h.alt /ffi /fi] >>"
        + " /FirstChar 1 /LastChar 126 /Widths [556 834 556 556 556 556 1056 834 556 " + "0 ".repeat(22) + "278 "
        + "556 ".repeat(94) + "] >>";
    static final String LIGATURE_TEXT = "(\\001rst su\\002x \\003ow e\\004ort \\005sh \\006y \\007e o\\010ce \\011x) Tj";

    /** A stream whose Length reaches 40 bytes past its data, over the objects after it. */
    static String overlong(String content) {
        return "<< /Length " + (content.length() + 40) + " >>\nstream\n" + content + "endstream";
    }

    /** Text shown in two-byte codes that are its characters. */
    static String ascii(String text) {
        StringBuilder codes = new StringBuilder("<");
        for (char c : text.toCharArray()) codes.append(String.format("%04X", (int) c));
        return codes + "> Tj";
    }

    static String line(String shown) {
        return "BT /F1 18 Tf 72 700 Td " + shown + " ET\n";
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        folder.mkdirs();
        // name, font dictionary (the ToUnicode, when any, is object 6), ToUnicode program, shown text.
        String[][] cases = {
            {"a well-formed ToUnicode", type0(6), cmap(SYSTEM_INFO, HELLO), HELLO_CODES + " Tj"},
            {"a misspelt defineresource", type0(6),
                cmap(SYSTEM_INFO, HELLO).replace("/CMap defineresource", "/CMap difineresource"), HELLO_CODES + " Tj"},
            {"a CMap name with raw spaces", type0(6),
                cmap(SYSTEM_INFO.replace("/Adobe-Identity-UCS", "/Adobe Identity UCS"), HELLO), HELLO_CODES + " Tj"},
            {"a system info with a def in its dictionary", type0(6),
                cmap("/CIDSystemInfo << /Registry (Adobe) def /Ordering (UCS) def /Supplement 0 def >> def", HELLO),
                HELLO_CODES + " Tj"},
            {"stray bytes and braces", type0(6), cmap(SYSTEM_INFO + "\n{ } \001 bind", HELLO), HELLO_CODES + " Tj"},
            {"Latin in a vertical font", type0(6, "Identity-V"),
                cmap(SYSTEM_INFO, "1 beginbfrange <0020> <007E> <0020> endbfrange"), ascii("NOTICE OF PUBLIC HEARING")},
            {"Latin in a horizontal font", type0(6, "Identity-H"),
                cmap(SYSTEM_INFO, "1 beginbfrange <0020> <007E> <0020> endbfrange"), ascii("NOTICE OF PUBLIC HEARING")},
            {"a simple font with its ToUnicode", String.format(SIMPLE, 6),
                cmap(SYSTEM_INFO, "2 beginbfchar <48> <0048> <6F> <006F> endbfchar"), "(Hello World) Tj"},
            {"a simple font whose ToUnicode cannot be read", String.format(SIMPLE, 6),
                cmap(SYSTEM_INFO, "2 beginbfchar <48> <0048> <6F> endbfchar"), "(Hello World) Tj"},
            {"ligatures spelt out", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", null,
                "(first suffix flow effort fish fly Thee office fix) Tj"},
            {"ligature glyph names", LIGATURES, null, LIGATURE_TEXT},
            {"a ToUnicode of three letters", String.format(SIMPLE, 6),
                cmap(SYSTEM_INFO, "1 beginbfchar <01> <006600660069> endbfchar"), "(su\\001x) Tj"},
            {"letter-spaced text", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", null,
                "4 Tc (APL Co. Pte Ltd. Vista) Tj 0 -30 Td -1 Tc (Tight words set close) Tj"},
            {"text without letter spacing", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", null,
                "(APL Co. Pte Ltd. Vista) Tj"},
            {"a content stream whose Length runs past its data", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                null, "(Searchable words here) Tj", "overlong"},
            {"text on the page", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", null,
                "(Inside) Tj 0 100 Td (Near the top) Tj"},
            {"text off the page", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", null,
                "(Inside) Tj 600 0 Td (Right) Tj -1300 0 Td (Left) Tj 700 200 Td (Above) Tj 0 -1100 Td (Below) Tj"
                    + " 0 1200 Td (Wholly) Tj 508 -400 Td (Edge) Tj"},
        };
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("PageTextTest", "1.0");
        for (String[] c : cases) {
            List<String> objects = new ArrayList<>(List.of(
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /CropBox [0 0 595 842]"
                    + " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                c[1],
                c.length > 4 ? overlong(line(c[3])) : TapTest.stream(line(c[3]))));
            if (c[2] != null) objects.add(TapTest.stream(c[2]));
            File file = TapTest.write(folder, c[0].replace(' ', '-') + ".pdf",
                HostileDocumentTest.pdf(objects.toArray(new String[0])));
            String expected = squeeze(TapTest.run("pdftotext", file.getPath(), "-"));
            Check.isTrue(!expected.isEmpty(), c[0] + ": pdftotext reads text");
            engine.native_loadDocument(ReflowTest.fileUrl(file));
            Check.equal(expected, squeeze(engine.native_getText(0, 1)), c[0]);
            engine.native_closeDocument();
        }
        checkDamagedPage(engine, folder);
        checkFormFieldValues(engine, folder);
        checkTapsAtBlockBreak(engine, folder);
        if (!args[1].equals("-")) checkCidFontWithoutToUnicode(engine, folder, new File(args[1], "Ahem.ttf"));
        checkFontFixtures(engine, new File(folder, "fonts"), args[2]);
        engine.native_closeEngine();
        Check.done("PageTextTest");
    }

    /**
     * Two blocks, the first ending in a hyphen after a word and the second
     * starting with a lower-case word: a tap on each word (pdftotext
     * -bbox) selects that word alone, without its punctuation.
     */
    static void checkTapsAtBlockBreak(NativeKelvaneEngine engine, File folder) throws Exception {
        String content = "BT /F1 12 Tf 72 700 Td (Some words of a) Tj 0 -14 Td (first block test-) Tj ET"
            + " BT /F1 12 Tf 350 500 Td (with the second block) Tj 0 -14 Td (and more words) Tj ET\n";
        File file = TapTest.write(folder, "a-block-break.pdf", HostileDocumentTest.pdf(
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>"
                + " /Contents 5 0 R >>", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            TapTest.stream(content)));
        engine.native_loadDocument(ReflowTest.fileUrl(file));
        engine.native_setupLayout(612, 792, 612, 792, 72, false);
        List<TapTest.Word> words = TapTest.words(file, null);
        Check.equal(14, words.size(), "pdftotext's words of the blocks");
        for (TapTest.Word w : words) {
            Selection tap = engine.native_selectWordAtPoint(0, (int) w.x(), (int) w.y());
            Check.isTrue(tap != null && tap.start != null, "a tap on " + w.text());
            Check.equal(w.text().replaceAll("-$", ""), engine.native_getText(tap.start.asDouble(), tap.end.asDouble()),
                "the word tapped at " + w.text());
        }
        engine.native_closeDocument();
    }

    /** The glyph of each character of a TrueType program's format 4 cmap (platform 3, encoding 1). */
    static Map<Integer, Integer> glyphsOf(byte[] ttf) {
        ByteBuffer b = ByteBuffer.wrap(ttf);
        int cmap = -1;
        for (int i = 0, n = b.getShort(4) & 0xFFFF; i < n; i++) {
            if (b.getInt(12 + 16 * i) == 0x636D6170) cmap = b.getInt(12 + 16 * i + 8);
        }
        int table = -1;
        for (int i = 0, n = b.getShort(cmap + 2) & 0xFFFF; i < n; i++) {
            int at = cmap + 4 + 8 * i;
            if (b.getShort(at) == 3 && b.getShort(at + 2) == 1) table = cmap + b.getInt(at + 4);
        }
        Map<Integer, Integer> glyphs = new HashMap<>();
        int segments = (b.getShort(table + 6) & 0xFFFF) / 2;
        int ends = table + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments;
        int offsets = deltas + 2 * segments;
        for (int i = 0; i < segments; i++) {
            int last = b.getShort(ends + 2 * i) & 0xFFFF, first = b.getShort(starts + 2 * i) & 0xFFFF;
            int delta = b.getShort(deltas + 2 * i), offset = b.getShort(offsets + 2 * i) & 0xFFFF;
            for (int c = first; c <= last && c < 0xFFFF; c++) {
                int glyph = offset == 0 ? c + delta
                    : (b.getShort(offsets + 2 * i + offset + 2 * (c - first)) & 0xFFFF) + delta;
                glyphs.put(c, glyph & 0xFFFF);
            }
        }
        return glyphs;
    }

    /**
     * An embedded TrueType program as a CIDFontType2 under Identity-H
     * without a ToUnicode: its text is its cmap read backwards, through an
     * identity CIDToGIDMap and through a CIDToGIDMap stream. pdftotext and
     * mutool give the codes themselves or nothing for these files, so the
     * text drawn is the measure.
     */
    static void checkCidFontWithoutToUnicode(NativeKelvaneEngine engine, File folder, File program) throws Exception {
        byte[] ttf = Files.readAllBytes(program.toPath());
        Map<Integer, Integer> glyphs = glyphsOf(ttf);
        String text = "Hello World";
        for (boolean mapped : new boolean[] {false, true}) {
            StringBuilder codes = new StringBuilder("<");
            ByteArrayOutputStream map = new ByteArrayOutputStream();
            map.write(0);
            map.write(0);
            for (int i = 0; i < text.length(); i++) {
                int glyph = glyphs.get((int) text.charAt(i));
                // Mapped, the CIDs count from 1 and the map gives their glyphs.
                codes.append(String.format("%04X", mapped ? i + 1 : glyph));
                map.write(glyph >> 8);
                map.write(glyph & 0xFF);
            }
            String what = mapped ? "an embedded CID font through a CIDToGIDMap stream" : "an embedded CID font";
            List<String> objects = new ArrayList<>(List.of(
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >>"
                    + " /Contents 5 0 R >>",
                "<< /Type /Font /Subtype /Type0 /BaseFont /Ahem /Encoding /Identity-H /DescendantFonts [<< /Type /Font"
                    + " /Subtype /CIDFontType2 /BaseFont /Ahem /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
                    + " /Supplement 0 >> /DW 1000 /CIDToGIDMap " + (mapped ? "7 0 R" : "/Identity")
                    + " /FontDescriptor << /Type /FontDescriptor /FontName /Ahem /Flags 4 /FontBBox [0 -200 1000 800]"
                    + " /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 800 /StemV 80 /FontFile2 6 0 R >> >>] >>",
                TapTest.stream(line(codes + "> Tj")),
                "<< /Length " + ttf.length + " >>\nstream\n" + new String(ttf, StandardCharsets.ISO_8859_1) + "\nendstream",
                "<< /Length " + map.size() + " >>\nstream\n" + new String(map.toByteArray(), StandardCharsets.ISO_8859_1)
                    + "\nendstream"));
            File file = TapTest.write(folder, what.replace(' ', '-') + ".pdf",
                HostileDocumentTest.pdf(objects.toArray(new String[0])));
            engine.native_loadDocument(ReflowTest.fileUrl(file));
            Check.equal(text, squeeze(engine.native_getText(0, 1)), what);
            engine.native_closeDocument();
        }
    }

    /**
     * The files of font_text_fixtures.py, each a font kind whose pages once
     * gave no text (a ToUnicode keyed in another width than the font's
     * codes, Japan1 CIDs that are a subset's glyphs): the page text is
     * pdftotext's (the Japanese file's the text it draws, which pdftotext
     * reads as the collection's characters), and search finds its first
     * word.
     */
    static void checkFontFixtures(NativeKelvaneEngine engine, File folder, String script) throws Exception {
        String[] names = TapTest.run("/usr/bin/python3", script, folder.getPath()).trim().split("\\s+");
        Check.equal(4, names.length, "the font fixtures made");
        for (String name : names) {
            File file = new File(folder, name);
            String expected = name.equals("japanese-identity-cid.pdf") ? "\u65e5\u672c\u8a9e\u306e\u6587\u66f8"
                : squeeze(TapTest.run("pdftotext", file.getPath(), "-").replaceAll("[\u202a-\u202e]", ""));
            Check.isTrue(!expected.isEmpty(), name + ": text to read");
            engine.native_loadDocument(ReflowTest.fileUrl(file));
            Check.equal(expected, squeeze(engine.native_getText(0, 1)), name);
            String word = expected.split(" ")[0];
            SearchResult found = engine.native_findText(new Location(0, null), new Location(1, null), 0, word);
            Check.isTrue(found != null && found.found, name + ": found " + word);
            engine.native_closeDocument();
        }
    }

    static String squeeze(String text) {
        return text == null ? "" : text.replaceAll("\\s+", " ").trim();
    }

    /**
     * A text field whose widget appearance shows its value in /F1: from the
     * appearance's own resources, from the form's shared DR alone (which
     * pdftotext does not read: its text is that of the field with its own),
     * and from DR where the own resources lack the font. Each value is page
     * text and found by search.
     */
    static void checkFormFieldValues(NativeKelvaneEngine engine, File folder) throws Exception {
        String[][] cases = {
            {"a field with its own resources", "/Resources << /Font << /F1 4 0 R >> >>"},
            {"a field with fonts in DR", ""},
            {"a field with DR and resources without fonts", "/Resources << /ProcSet [/PDF /Text] >>"},
        };
        String peer = null;
        for (String[] c : cases) {
            String appearance = "/Tx BMC BT /F1 12 Tf 0 g 2 6 Td (Alpha) Tj ET EMC";
            File file = TapTest.write(folder, c[0].replace(' ', '-') + ".pdf", HostileDocumentTest.pdf(
                "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /DR << /Font << /F1 4 0 R >> >>"
                    + " /DA (/F1 12 Tf 0 g) >> >>",
                "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R /Annots [6 0 R] >>",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                TapTest.stream(""),
                "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alpha) /Rect [72 700 222 720] /P 3 0 R"
                    + " /AP << /N 7 0 R >> >>",
                "<< /Type /XObject /Subtype /Form /BBox [0 0 150 20] " + c[1] + " /Length " + appearance.length()
                    + " >>\nstream\n" + appearance + "\nendstream"));
            if (peer == null) {
                peer = squeeze(TapTest.run("pdftotext", file.getPath(), "-"));
                Check.equal("Alpha", peer, c[0] + ": pdftotext");
            }
            engine.native_loadDocument(ReflowTest.fileUrl(file));
            Check.equal(peer, squeeze(engine.native_getText(0, 1)), c[0] + ": page text");
            SearchResult found = engine.native_findText(new Location(0, null), new Location(1, null), 0, "alpha");
            Check.isTrue(found != null && found.found && (int) found.start.asDouble() == 0, c[0] + ": found");
            engine.native_closeDocument();
        }
    }

    /**
     * Three pages, the middle one with Resources that are no dictionary:
     * text of the pages around it and search over it, the same file with a
     * sound middle page beside it.
     */
    static void checkDamagedPage(NativeKelvaneEngine engine, File folder) throws Exception {
        String font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
        for (String resources : new String[] {"<< /Font << /F1 4 0 R >> >>", "17"}) {
            boolean damaged = resources.equals("17");
            String what = damaged ? "a damaged middle page" : "a sound middle page";
            String[] words = {"Alpha", "Beta", "Gamma"};
            List<String> objects = new ArrayList<>(List.of(
                "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 3 /Kids [3 0 R 6 0 R 8 0 R] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >>"
                    + " /Contents 5 0 R >>", font, TapTest.stream(line("(" + words[0] + ") Tj")),
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " + resources + " /Contents 7 0 R >>",
                TapTest.stream(line("(" + words[1] + ") Tj")),
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >>"
                    + " /Contents 9 0 R >>", TapTest.stream(line("(" + words[2] + ") Tj"))));
            File file = TapTest.write(folder, what.replace(' ', '-') + ".pdf",
                HostileDocumentTest.pdf(objects.toArray(new String[0])));
            engine.native_loadDocument(ReflowTest.fileUrl(file));
            for (int page : new int[] {0, 2}) {
                String expected = squeeze(TapTest.run("pdftotext", "-f", "" + (page + 1), "-l", "" + (page + 1),
                    file.getPath(), "-"));
                Check.equal(expected, squeeze(engine.native_getText(page, page + 1)), what + ": text of page " + page);
            }
            Check.equal(damaged ? "Alpha Gamma" : "Alpha Beta Gamma", squeeze(engine.native_getText(0, 3)),
                what + ": text of every page");
            // Forwards from the first page and backwards from the end, over the middle page.
            SearchResult forwards = engine.native_findText(new Location(0, null), new Location(3, null), 0, "Gamma");
            Check.isTrue(forwards != null && forwards.found && (int) forwards.start.asDouble() == 2,
                what + ": found forwards on the page after it");
            SearchResult backwards = engine.native_findText(new Location(3, null), new Location(0, null), 2, "Alpha");
            Check.isTrue(backwards != null && backwards.found && (int) backwards.start.asDouble() == 0,
                what + ": found backwards on the page before it");
            engine.native_closeDocument();
        }
    }
}
