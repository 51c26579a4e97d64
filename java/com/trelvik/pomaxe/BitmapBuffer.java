package com.trelvik.pomaxe;

/**
 * A rendered page and its screen. {@code pixels} holds {@code length} colour
 * words, row by row, each 0xAARRGGBB with the colour premultiplied by alpha
 * (a pixel of alpha 0x80 and full red is 0x80800000). The array is new for
 * each render and belongs to the caller: no later render changes it, so it
 * may be read on any thread while the engine renders the next page.
 */
public class BitmapBuffer {
    public final int[] pixels;
    public final int length;
    public final Location start;
    public final Location end;

    public BitmapBuffer(int[] pixels, int length, Location start, Location end) {
        this.pixels = pixels;
        this.length = length;
        this.start = start;
        this.end = end;
    }
}
