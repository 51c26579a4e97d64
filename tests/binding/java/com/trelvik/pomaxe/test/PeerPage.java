package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;

/**
 * A page as a reader sees it, in RGB over white: painted by the engine
 * through the natives, or drawn by a peer (pdftoppm or mutool draw) from
 * the same file. Two such pages are compared as the engine's own page
 * tests compare them: is all of the peer's ink there, is there ink the
 * peer lacks, and is the ink of the peer's colours. Anti-aliasing and a
 * pixel's difference in placement differ between any two renderers, so
 * each measure forgives what lies within one pixel of the other side.
 */
final class PeerPage {
    /** A pixel is ink when some channel lies more than this below white. */
    private static final int INK_DEPTH = 48;
    /** Colours further apart than this in some channel are different colours. */
    private static final int OFF_DIFFERENCE = 80;

    final int width;
    final int height;
    final int[] rgb;

    private PeerPage(int width, int height, int[] rgb) {
        this.width = width;
        this.height = height;
        this.rgb = rgb;
    }

    /** The engine's premultiplied pixels (a render of width x height) composited on white. */
    static PeerPage ofEngine(BitmapBuffer page, int width, int height) {
        int[] rgb = new int[width * height];
        for (int i = 0; i < rgb.length; i++) {
            int pixel = page.pixels[i];
            int background = 255 - (pixel >>> 24);
            int out = 0;
            for (int shift = 16; shift >= 0; shift -= 8) {
                out |= Math.min(255, ((pixel >>> shift) & 0xFF) + background) << shift;
            }
            rgb[i] = out;
        }
        return new PeerPage(width, height, rgb);
    }

    /** An RGBA bitmap the engine painted (opaque: a PDF page is composited on white). */
    static PeerPage ofBitmap(android.graphics.Bitmap bitmap) {
        int[] rgb = new int[bitmap.getWidth() * bitmap.getHeight()];
        for (int i = 0; i < rgb.length; i++) {
            rgb[i] = bitmap.getRawByte(4 * i) << 16 | bitmap.getRawByte(4 * i + 1) << 8 | bitmap.getRawByte(4 * i + 2);
        }
        return new PeerPage(bitmap.getWidth(), bitmap.getHeight(), rgb);
    }

    /** A picture read from a file (the render command's PNG). */
    static PeerPage ofImage(BufferedImage image) {
        int[] rgb = image.getRGB(0, 0, image.getWidth(), image.getHeight(), null, 0, image.getWidth());
        for (int i = 0; i < rgb.length; i++) rgb[i] &= 0xFFFFFF;
        return new PeerPage(image.getWidth(), image.getHeight(), rgb);
    }

    /** A binary PPM (P6, maximum 255). */
    static PeerPage ofPnm(byte[] pnm) {
        int at = 2;
        int[] fields = new int[3];
        for (int f = 0; f < 3; f++) {
            while (Character.isWhitespace(pnm[at])) at++;
            int value = 0;
            while (!Character.isWhitespace(pnm[at])) value = value * 10 + (pnm[at++] - '0');
            fields[f] = value;
        }
        at++;  // the one blank after the maximum
        int[] rgb = new int[fields[0] * fields[1]];
        for (int i = 0; i < rgb.length; i++, at += 3) {
            rgb[i] = (pnm[at] & 0xFF) << 16 | (pnm[at + 1] & 0xFF) << 8 | (pnm[at + 2] & 0xFF);
        }
        return new PeerPage(fields[0], fields[1], rgb);
    }

    /**
     * Page `page` (from 1) of `pdf` as the peer draws it at `dpi`: "pdftoppm"
     * or "mutool". Null, with the check noted as skipped, when the peer is
     * not installed; a peer that fails on the file fails the program.
     */
    static PeerPage draw(String peer, File pdf, int page, int dpi) throws IOException, InterruptedException {
        if (!Check.tool(peer)) {
            Check.skip(peer + " is not installed: " + pdf.getName() + " page " + page + " not compared");
            return null;
        }
        List<String> command = new ArrayList<>();
        if (peer.equals("pdftoppm")) {
            command.addAll(List.of("pdftoppm", "-r", String.valueOf(dpi), "-f", String.valueOf(page), "-l",
                    String.valueOf(page), "-singlefile"));
            command.add(pdf.getPath());  // no root: the page goes to stdout
        } else {
            command.addAll(List.of("mutool", "draw", "-q", "-r", String.valueOf(dpi), "-c", "rgb", "-F", "pnm"));
            command.addAll(List.of("-o", "-", pdf.getPath(), String.valueOf(page)));
        }
        Process process = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.DISCARD).start();
        byte[] pnm = process.getInputStream().readAllBytes();
        Check.equal(0, process.waitFor(), String.join(" ", command));
        return ofPnm(pnm);
    }

    /** The measures of a page beside its peer, each a share from 0 to 1. */
    static final class Score {
        double engineInk;     // of the page's pixels
        double peerInk;       // of the page's pixels
        double missing;       // of the peer's ink: no engine ink at or next to it
        double extra;         // of the engine's ink: no peer ink at or next to it
        double colourOff;     // of the pixels inked on both sides: no colour of the other side's near it

        @Override
        public String toString() {
            return String.format("ink %.4f/%.4f missing %.4f extra %.4f colour %.4f", engineInk, peerInk, missing,
                    extra, colourOff);
        }
    }

    private static boolean ink(int rgb) {
        return (rgb >>> 16 & 0xFF) < 255 - INK_DEPTH || (rgb >>> 8 & 0xFF) < 255 - INK_DEPTH
                || (rgb & 0xFF) < 255 - INK_DEPTH;
    }

    private static boolean near(int a, int b) {
        for (int shift = 16; shift >= 0; shift -= 8) {
            if (Math.abs((a >>> shift & 0xFF) - (b >>> shift & 0xFF)) > OFF_DIFFERENCE) return false;
        }
        return true;
    }

    /** Whether `other` has ink at or next to (x, y); with `colour`, ink near that colour. */
    private boolean inkNear(int x, int y, boolean matchColour, int colour) {
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                int nx = x + dx;
                int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                int pixel = rgb[ny * width + nx];
                if (ink(pixel) && (!matchColour || near(pixel, colour))) return true;
            }
        }
        return false;
    }

    /**
     * This page (the engine's) beside the peer's, over the area both cover:
     * renderers round a page's size differently by a pixel.
     */
    Score beside(PeerPage peer) {
        int w = Math.min(width, peer.width);
        int h = Math.min(height, peer.height);
        long ours = 0, theirs = 0, missing = 0, extra = 0, both = 0, off = 0;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int a = rgb[y * width + x];
                int b = peer.rgb[y * peer.width + x];
                boolean inkA = ink(a);
                boolean inkB = ink(b);
                if (inkA) {
                    ours++;
                    if (!peer.inkNear(x, y, false, 0)) extra++;
                }
                if (inkB) {
                    theirs++;
                    if (!inkNear(x, y, false, 0)) missing++;
                }
                if (inkA && inkB) {
                    both++;
                    if (!peer.inkNear(x, y, true, a) || !inkNear(x, y, true, b)) off++;
                }
            }
        }
        Score score = new Score();
        double pixels = Math.max(1, (double) w * h);
        score.engineInk = ours / pixels;
        score.peerInk = theirs / pixels;
        score.missing = theirs == 0 ? 0 : (double) missing / theirs;
        score.extra = ours == 0 ? (theirs == 0 ? 0 : 1) : (double) extra / ours;
        score.colourOff = both == 0 ? (theirs == 0 ? 0 : 1) : (double) off / both;
        return score;
    }

    /**
     * Expects this page (the engine's) to show what the peer's shows: sizes
     * within a pixel, the peer inks something, and missing ink, extra ink
     * and ink of other colours within the limits.
     */
    void expectLike(PeerPage peer, String what, double maxMissing, double maxExtra, double maxColourOff) {
        Check.isTrue(Math.abs(width - peer.width) <= 1 && Math.abs(height - peer.height) <= 1,
                what + ": " + width + " x " + height + ", the peer's " + peer.width + " x " + peer.height);
        Score score = beside(peer);
        System.out.println(what + ": " + score);
        Check.isTrue(score.peerInk > 0, what + ": the peer's page has ink");
        Check.isTrue(score.missing <= maxMissing && score.extra <= maxExtra && score.colourOff <= maxColourOff,
                what + ": " + score + " (limits: missing " + maxMissing + ", extra " + maxExtra + ", colour "
                        + maxColourOff + ")");
    }
}
