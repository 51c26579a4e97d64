package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.example.RenderPage;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import javax.imageio.ImageIO;

/**
 * The render command's PNG: the page's premultiplied colour words shown
 * over white, each pixel as a viewer shows it, and white round a page that
 * is smaller than the picture.
 */
public final class RenderPageTest {
    public static void main(String[] args) throws Exception {
        checkRenderCommand(new File(args[0], "two-page-sizes.pdf"));
        // Premultiplied words and what each shows over white.
        int[][] cases = {
            {0x00000000, 0xFFFFFF},  // transparent
            {0xFFC00000, 0xC00000},  // opaque
            {0x80808080, 0xFFFFFF},  // white, half covered: still white
            {0x80000000, 0x7F7F7F},  // black, half covered
            {0x40200000, 0xDFBFBF},  // dark red, a quarter covered
        };
        int[] page = new int[cases.length];
        for (int i = 0; i < cases.length; i++) page[i] = cases[i][0];
        File png = Scratch.file("render-page", ".png");
        try {
            RenderPage.writePng(page, cases.length, 1, cases.length + 2, 3, png);
            BufferedImage image = ImageIO.read(png);
            Check.equal(cases.length + 2, image.getWidth(), "picture width");
            Check.equal(3, image.getHeight(), "picture height");
            for (int i = 0; i < cases.length; i++) {
                Check.equal(Integer.toHexString(cases[i][1]),
                        Integer.toHexString(image.getRGB(1 + i, 1) & 0xFFFFFF),
                        "word " + Integer.toHexString(cases[i][0]));
            }
            Check.equal("ffffff", Integer.toHexString(image.getRGB(0, 0) & 0xFFFFFF), "margin");
        } finally {
            png.delete();
        }
        Check.done("RenderPageTest");
    }

    /**
     * The render command run as a reader runs it, on each page of a PDF file
     * fitted into a view twice its size: the PNG shows what pdftoppm shows at
     * that zoom, the red page and the turned blue page with their black
     * boxes, the view's margin white.
     */
    private static void checkRenderCommand(File pdf) throws IOException, InterruptedException {
        String[][] views = {{"1", "400", "200"}, {"2", "200", "600"}};
        for (String[] view : views) {
            PeerPage theirs = PeerPage.draw("pdftoppm", pdf, Integer.parseInt(view[0]), 144);
            if (theirs == null) return;
            File png = Scratch.file("render-command", ".png");
            try {
                Process render = new ProcessBuilder(new File(System.getProperty("java.home"), "bin/java").getPath(),
                        "-Xcheck:jni", "-Djava.library.path=" + System.getProperty("java.library.path"), "-cp",
                        System.getProperty("java.class.path"), "com.trelvik.pomaxe.example.RenderPage",
                        pdf.getPath(), png.getPath(), view[0], view[1], view[2]).redirectErrorStream(true).start();
                String output = new String(render.getInputStream().readAllBytes(), "UTF-8");
                Check.equal(0, render.waitFor(), "render of page " + view[0] + ": " + output);
                PeerPage.ofImage(ImageIO.read(png)).expectLike(theirs, "the render command's page " + view[0],
                        0.02, 0.02, 0.03);
            } finally {
                png.delete();
            }
        }
    }
}
