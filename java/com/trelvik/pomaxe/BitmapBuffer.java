package com.trelvik.pomaxe;

/** A rendered page: the engine's pixel array (reused by the next render) and its screen. */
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
