package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import com.trelvik.pomaxe.RectD;
import java.io.BufferedInputStream;
import java.io.DataInputStream;
import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * Every image file of the shared corpus rendered as a reading application
 * renders it (a layout with a transparent background, the whole page at zoom
 * 1, the premultiplied pixels composited on white) against an independent
 * decoder composited on white the same way: djpeg for JPEG, Pillow for the
 * rest. Each channel must agree within 2. A picture decoded at a reduced size
 * is compared with the oracle's every n-th row and column.
 *
 * Prints a table per kind: identical, within the tolerance, refused by the
 * engine (with the reason), and files no oracle decodes. Files that differ
 * on purpose are listed in OTHER_RULE with the reason and the number of
 * pixels that differ: they keep the oracle's size and differ in just so
 * many pixels.
 *
 * Arguments: the corpus images folder, the oracle script.
 */
public final class ImageCorpusTest {
    private static final int TOLERANCE = 2;

    /**
     * Files where the engine follows another rule than the oracle: the
     * reason, and how many pixels differ past the tolerance. Each must keep
     * the oracle's size and differ in just so many pixels: a change either
     * way fails.
     */
    private static final class OtherRule {
        final String reason;
        final int pixels;

        OtherRule(String reason, int pixels) {
            this.reason = reason;
            this.pixels = pixels;
        }
    }

    private static final Map<String, OtherRule> OTHER_RULE = new TreeMap<>(Map.of(
            "gif/missing-pixels.gif",
                    new OtherRule("pixels the data never reaches: black here, as the GIF suite expects", 3),
            "bmp/b/pal8badindex.bmp",
                    new OtherRule("indices past the colour table: the table's last grey here, black in Pillow", 4793),
            "gif/image-outside-bg.gif",
                    new OtherRule("outside the first image: transparent here, palette entry 0 in Pillow", 12),
            "gif/dispose-restore-background.gif",
                    new OtherRule("outside the first image: transparent here, entry 0 in Pillow", 3),
            "gif/high-color.gif", new OtherRule("outside the first image: transparent here, entry 0 in Pillow", 768),
            "gif/images-combine.gif",
                    new OtherRule("outside the first image: transparent here, entry 0 in Pillow", 3)));

    /** Every disagreement, reported together at the end. */
    private static final List<String> FAILURES = new ArrayList<>();
    /** The files of OTHER_RULE that were compared. */
    private static final List<String> COMPARED_OTHER_RULE = new ArrayList<>();

    private static final class Oracle {
        int width;
        int height;
        byte[] rgba;
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File folder = new File(args[0]);
        String script = args[1];
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("ImageCorpusTest", "1.0");
        Map<String, int[]> table = new TreeMap<>();  // kind -> identical, within, refused, no oracle
        List<String> notes = new ArrayList<>();
        String[][] kinds = {{"jpeg", "jpeg", ".jpg"}, {"png", "pillow", ".png"}, {"gif", "pillow", ".gif"},
            {"bmp/g", "pillow", ".bmp"}, {"bmp/q", "pillow", ".bmp"}, {"bmp/b", "pillow", ".bmp"}};
        // The oracle script answers "refused" for every file when its decoder
        // is missing: a kind whose decoder is not installed is left out and
        // the program ends as skipped.
        Map<String, Boolean> installed = Map.of("jpeg", Check.tool("djpeg"),
                "pillow", Check.runs("/usr/bin/python3", "-c", "import PIL"),
                "magick", Check.tool("identify") && Check.tool("convert"));
        for (String[] kind : kinds) {
            List<String> names = filesIn(folder, kind[0], kind[2]);
            boolean needsMagick = names.stream().anyMatch(ImageCorpusTest::byMagick);
            if (!installed.get(kind[1]) || (needsMagick && !installed.get("magick"))) {
                String decoder = Map.of("jpeg", "djpeg", "pillow", "Pillow", "magick", "ImageMagick").get(kind[1]);
                Check.skip(decoder + (needsMagick ? " or ImageMagick" : "") + " is not installed: the " + kind[0]
                        + " files not compared");
                continue;
            }
            List<Oracle> oracles = runOracle(script, kind[1], folder, names);
            // Pillow misreads run-length BMPs and refuses unusual masks:
            // ImageMagick decodes those.
            for (int i = 0; i < names.size(); i++) {
                if (byMagick(names.get(i))) {
                    oracles.set(i, runOracle(script, "magick", folder, List.of(names.get(i))).get(0));
                }
            }
            int[] counts = new int[4];
            table.put(kind[0], counts);
            for (int i = 0; i < names.size(); i++) {
                String name = names.get(i);
                Oracle oracle = oracles.get(i);
                int[] page;
                int width;
                int height;
                try {
                    engine.native_loadDocument(ImageTest.urlOf(new File(folder, name)));
                    engine.native_setupLayout(600, 800, 600, 800, 96, false);
                    RectD size = engine.native_getPageSize();
                    width = (int) size.x1;
                    height = (int) size.y1;
                    BitmapBuffer buffer = engine.native_renderPDFPage(0, 0, 1.0);
                    if (buffer.length != width * height || buffer.pixels.length != buffer.length) {
                        FAILURES.add(name + ": " + buffer.length + " pixels in an array of "
                                + buffer.pixels.length + " for " + width + " x " + height);
                    }
                    page = buffer.pixels;
                } catch (POMAXEException e) {
                    counts[2]++;
                    notes.add(name + ": refused, code " + e.getCode() + ": " + e.getMessage().trim());
                    if (e.getMessage().trim().isEmpty()) FAILURES.add(name + ": a refusal without message");
                    if (oracle != null && !isBroken(name)) {
                        FAILURES.add(name + ": the oracle decodes it, the engine refused: " + e.getMessage());
                    }
                    continue;
                }
                if (oracle == null) {
                    counts[3]++;
                    notes.add(name + ": no oracle decodes it; the engine shows " + width + " x " + height);
                    continue;
                }
                if (isBroken(name) && byMagick(name)) {
                    notes.add(name + ": damaged run-length data, decoded as far as it goes (not compared)");
                    continue;
                }
                int worst = compare(name, page, width, height, oracle);
                if (worst < 0) continue;
                counts[worst == 0 ? 0 : 1]++;
            }
        }
        engine.native_closeEngine();
        System.out.println("kind      identical  within " + TOLERANCE + "  refused  no oracle");
        for (Map.Entry<String, int[]> row : table.entrySet()) {
            int[] c = row.getValue();
            System.out.printf("%-9s %9d %9d %8d %10d%n", row.getKey(), c[0], c[1], c[2], c[3]);
        }
        for (String note : notes) System.out.println("  " + note);
        for (Map.Entry<String, OtherRule> other : OTHER_RULE.entrySet()) {
            System.out.println("  " + other.getKey() + ": other rule: " + other.getValue().reason + " ("
                    + other.getValue().pixels + " pixels)");
        }
        for (String name : OTHER_RULE.keySet()) {
            if (!COMPARED_OTHER_RULE.contains(name)) FAILURES.add(name + ": listed with another rule, not compared");
        }
        Check.equal(List.of(), FAILURES, "files that differ from the oracle");
        Check.done("ImageCorpusTest");
    }

    static boolean byMagick(String name) {
        return name.startsWith("bmp/") && (name.contains("rle") || name.equals("bmp/g/rgb32bf.bmp"));
    }

    /** Files of the corpus's bad and questionable sets, which may be refused. */
    static boolean isBroken(String name) {
        return name.startsWith("bmp/b/") || name.startsWith("bmp/q/") || name.contains("corrupt")
                || name.startsWith("png/x") || name.contains("truncated") || name.contains("monkey12");
    }

    /**
     * The largest channel difference over white, or -1 when the pictures
     * differ past the tolerance (reported) or the file follows another rule.
     */
    static int compare(String name, int[] page, int width, int height, Oracle oracle) {
        if (width <= 0 || height <= 0) return -1;
        int step = (oracle.width - 1) / width + 1;
        if ((oracle.width - 1) / step + 1 != width || (oracle.height - 1) / step + 1 != height) {
            FAILURES.add(name + ": size " + width + " x " + height + ", oracle " + oracle.width + " x "
                    + oracle.height);
            return -1;
        }
        int worst = 0;
        int firstBad = -1;
        int differing = 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int ours = page[y * width + x];
                int at = ((y * step) * oracle.width + x * step) * 4;
                int alpha = oracle.rgba[at + 3] & 0xFF;
                // Pixels a run-length BMP never sets: the line's earlier
                // indices here, black there.
                if (byMagick(name) && (alpha == 0 || (oracle.rgba[at] | oracle.rgba[at + 1] | oracle.rgba[at + 2]) == 0)) {
                    continue;
                }
                int pixelWorst = 0;
                for (int c = 0; c < 3; c++) {
                    // Premultiplied over white: C + (255 - A); straight over
                    // white: S * A / 255 + (255 - A).
                    int mine = ((ours >> (16 - 8 * c)) & 0xFF) + (255 - (ours >>> 24));
                    int theirs = Math.round((oracle.rgba[at + c] & 0xFF) * alpha / 255f) + 255 - alpha;
                    pixelWorst = Math.max(pixelWorst, Math.abs(mine - theirs));
                }
                worst = Math.max(worst, pixelWorst);
                if (pixelWorst > TOLERANCE) {
                    differing++;
                    if (firstBad < 0) firstBad = y * width + x;
                }
            }
        }
        OtherRule other = OTHER_RULE.get(name);
        if (other != null) {
            COMPARED_OTHER_RULE.add(name);
            if (differing != other.pixels) {
                FAILURES.add(name + ": listed with another rule in " + other.pixels + " pixels, differs in "
                        + differing);
            }
            return -1;
        }
        if (worst > TOLERANCE) {
            FAILURES.add(name + ": differs by up to " + worst + ", first at " + (firstBad % width) + ","
                    + (firstBad / width));
        }
        return worst > TOLERANCE ? -1 : worst;
    }

    static List<String> filesIn(File folder, String sub, String suffix) {
        String[] all = new File(folder, sub).list();
        List<String> names = new ArrayList<>();
        if (all == null) return names;
        Arrays.sort(all);
        for (String name : all) {
            if (name.endsWith(suffix)) names.add(sub + "/" + name);
        }
        return names;
    }

    /** The oracle's decode of each file, null where it refuses the file. */
    static List<Oracle> runOracle(String script, String kind, File folder, List<String> names)
            throws IOException, InterruptedException {
        List<String> command = new ArrayList<>(List.of(script, kind));
        for (String name : names) command.add(new File(folder, name).getPath());
        Process process = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.DISCARD).start();
        List<Oracle> oracles = new ArrayList<>();
        try (DataInputStream in = new DataInputStream(new BufferedInputStream(process.getInputStream()))) {
            for (int i = 0; i < names.size(); i++) {
                String[] header = readLine(in).trim().split(" ");
                Oracle oracle = new Oracle();
                oracle.width = Integer.parseInt(header[0]);
                oracle.height = Integer.parseInt(header[1]);
                if (oracle.width < 0) {
                    oracles.add(null);
                    continue;
                }
                oracle.rgba = new byte[oracle.width * oracle.height * 4];
                in.readFully(oracle.rgba);
                oracles.add(oracle);
            }
        }
        process.waitFor();
        return oracles;
    }

    static String readLine(DataInputStream in) throws IOException {
        StringBuilder line = new StringBuilder();
        for (int b = in.read(); b != '\n' && b >= 0; b = in.read()) line.append((char) b);
        return line.toString();
    }
}
