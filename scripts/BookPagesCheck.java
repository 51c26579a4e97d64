package com.trelvik.pomaxe.example;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import com.trelvik.pomaxe.RectD;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.Enumeration;
import java.util.regex.Pattern;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * Walks every page of each book given, the way the render command shows
 * them (scripts/book_pages_check.sh runs it): opens the book once for a
 * view, paints each page with native_renderPDFPage at the zoom that fits the
 * page into the view, counts its ink (pixels not white over a white
 * ground), reads the page's text between its start and the next page's
 * start, and counts the page ends that fall inside a word: the last
 * character of a page and the first of the next are both letters of a
 * script that puts spaces between words, with nothing between them in the
 * text of the two pages read as one.
 *
 * Usage: BookPagesCheck width height book...
 * Prints one line a book, tab-separated:
 *   book pages blank failed inside_word text_chars hyphenates pages_at_end
 * (failed: pages whose walk raised an exception; pages_at_end: the page
 * count asked again after the walk, which should not change), or "book
 * refused code message" when the book does not open; and on stderr one
 * line for each blank page, each failed page and each page end inside a
 * word, with the letters around it.
 */
public final class BookPagesCheck {
    private BookPagesCheck() {}

    /** Style sheets of a book that ask for automatic hyphenation. */
    private static final Pattern HYPHENS_AUTO =
            Pattern.compile("hyphens\\s*:\\s*auto", Pattern.CASE_INSENSITIVE);

    public static void main(String[] args) {
        if (args.length < 3) {
            System.err.println("usage: BookPagesCheck width height book...");
            System.exit(2);
        }
        int width = Integer.parseInt(args[0]);
        int height = Integer.parseInt(args[1]);
        System.loadLibrary("bookengine");
        String resources = System.getProperty("bookengine.resources");
        for (int i = 2; i < args.length; i++) {
            check(new File(args[i]), width, height, resources);
        }
    }

    private static void check(File book, int width, int height, String resources) {
        NativeKelvaneEngine engine =
                new RenderPage.FolderAssets(resources == null ? null : new File(resources));
        String name = book.getName();
        try {
            engine.native_initEngine("BookPagesCheck", "1.0");
            engine.native_enableEpubFormat();
            engine.native_loadDocument(RenderPage.fileUrl(book));
            engine.native_setupLayout(width, height, width, height, 96, false);
            int pages = engine.native_getPageCount();
            int blank = 0;
            int failed = 0;
            int insideWord = 0;
            long textChars = 0;
            String previous = null;
            double previousStart = 0;
            double position = 0;
            for (int page = 0; page < pages; page++) {
                try {
                    // The last page reaches to just before the position past it.
                    double next = page + 1 < pages
                            ? engine.native_nextPageLocation(position) : Math.nextDown((double) pages);
                    String text = engine.native_getText(position, next);
                    if (text == null) text = "";
                    textChars += text.codePoints().filter(c -> !Character.isWhitespace(c)).count();
                    if (ink(engine, page, width, height) == 0) {
                        blank++;
                        System.err.println(name + ": page " + (page + 1) + " blank (text \""
                                + shorten(text.trim()) + "\")");
                    }
                    if (previous != null
                            && endsInsideWord(previous, text, engine.native_getText(previousStart, next))) {
                        insideWord++;
                        System.err.println(name + ": page " + page + "/" + (page + 1)
                                + " ends inside a word: \"" + tail(previous) + "|" + head(text) + "\"");
                    }
                    previous = text;
                    previousStart = position;
                    position = next;
                } catch (POMAXEException e) {
                    // The page could not be walked: go on at the next page's start.
                    failed++;
                    System.err.println(name + ": page " + (page + 1) + " failed: code " + e.getCode()
                            + ": " + oneLine(e.getMessage()));
                    previous = null;
                    position = page + 1;
                }
            }
            int counted = engine.native_getPageCount();
            if (counted != pages) {
                System.err.println(name + ": " + pages + " pages counted first, " + counted
                        + " after every page was walked");
            }
            System.out.println(name + "\t" + pages + "\t" + blank + "\t" + failed + "\t"
                    + insideWord + "\t" + textChars + "\t" + (hyphenates(book) ? "yes" : "no")
                    + "\t" + counted);
        } catch (POMAXEException e) {
            System.out.println(name + "\trefused\t" + e.getCode() + "\t" + oneLine(e.getMessage()));
        } finally {
            engine.native_closeEngine();
        }
    }

    /** Pixels of the page, painted as the render command paints it, that are not white. */
    private static int ink(NativeKelvaneEngine engine, int page, int width, int height) {
        engine.native_findPageLocation(page, 0);
        RectD natural = engine.native_getPageSize();
        double naturalWidth = natural.x1 - natural.x0;
        double naturalHeight = natural.y1 - natural.y0;
        double zoom = naturalWidth > 0 && naturalHeight > 0
                ? Math.min(width / naturalWidth, height / naturalHeight) : 1.0;
        int[] pixels = engine.native_renderPDFPage(page, 0, zoom).pixels;
        int n = 0;
        for (int p : pixels) {
            // Premultiplied ARGB over white: a channel C of alpha A shows
            // C + 255 - A, white only when every channel equals the alpha.
            int a = p >>> 24;
            if (((p >> 16) & 0xff) != a || ((p >> 8) & 0xff) != a || (p & 0xff) != a) n++;
        }
        return n;
    }

    /**
     * Both sides of the page end are letters of a script that spaces its
     * words, and the text of both pages read as one joins them: the texts of
     * two blocks are parted by a line break there, which ends the word.
     */
    static boolean endsInsideWord(String before, String after, String both) {
        if (before.isEmpty() || after.isEmpty()) return false;
        int last = before.codePointBefore(before.length());
        int first = after.codePointAt(0);
        if (!spacedLetter(last) || !spacedLetter(first)) return false;
        return both == null || !both.startsWith(before) || both.length() <= before.length()
                || both.codePointAt(before.length()) == first;
    }

    private static boolean spacedLetter(int c) {
        if (!Character.isLetter(c)) return false;
        switch (Character.UnicodeScript.of(c)) {
            // Scripts that break lines between any two characters.
            case HAN: case HIRAGANA: case KATAKANA: case THAI: case LAO: case KHMER:
            case MYANMAR: case BOPOMOFO: case YI:
                return false;
            default:
                return true;
        }
    }

    /** Whether any style sheet or chapter of the book asks for automatic hyphenation. */
    private static boolean hyphenates(File book) {
        try (ZipFile zip = new ZipFile(book)) {
            for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements();) {
                ZipEntry entry = e.nextElement();
                String lower = entry.getName().toLowerCase();
                if (!(lower.endsWith(".css") || lower.endsWith("html") || lower.endsWith(".htm"))) {
                    continue;
                }
                try (InputStream in = zip.getInputStream(entry)) {
                    String text = new String(in.readAllBytes(), StandardCharsets.UTF_8);
                    if (HYPHENS_AUTO.matcher(text).find()) return true;
                }
            }
        } catch (IOException e) {
            return false;
        }
        return false;
    }

    private static String oneLine(String message) {
        return message == null ? "" : message.trim().replaceAll("\\s+", " ");
    }

    private static String shorten(String s) {
        return s.length() <= 40 ? s : s.substring(0, 40) + "...";
    }

    private static String tail(String s) {
        return s.substring(Math.max(0, s.length() - 20)).replace('\n', ' ');
    }

    private static String head(String s) {
        return s.substring(0, Math.min(20, s.length())).replace('\n', ' ');
    }
}
