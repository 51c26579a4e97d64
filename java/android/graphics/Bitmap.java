package android.graphics;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/**
 * Stand-in for the platform bitmap on hosts without it: the pixels live in a
 * direct buffer that the native bitmap functions lock by address.
 */
public final class Bitmap {
    /** Pixel formats, with the native format codes of the bitmap functions. */
    public enum Config {
        ARGB_8888(1, 4),
        RGB_565(4, 2);

        final int nativeFormat;
        final int bytesPerPixel;

        Config(int nativeFormat, int bytesPerPixel) {
            this.nativeFormat = nativeFormat;
            this.bytesPerPixel = bytesPerPixel;
        }
    }

    // Read by the native bitmap functions.
    private final int width;
    private final int height;
    private final int format;
    private final int stride;
    private final ByteBuffer pixels;

    private Bitmap(int width, int height, Config config, int stride) {
        this.width = width;
        this.height = height;
        this.format = config.nativeFormat;
        this.stride = stride;
        this.pixels = ByteBuffer.allocateDirect(stride * height).order(ByteOrder.nativeOrder());
    }

    public static Bitmap createBitmap(int width, int height, Config config) {
        return new Bitmap(width, height, config, width * config.bytesPerPixel);
    }

    /** A bitmap whose rows lie `stride` bytes apart (rows padded at their end). */
    public static Bitmap createBitmapWithStride(int width, int height, Config config, int stride) {
        return new Bitmap(width, height, config, stride);
    }

    /** A byte of the pixel memory, row padding included. */
    public int getRawByte(int offset) { return pixels.get(offset) & 0xFF; }

    public int getWidth() { return width; }

    public int getHeight() { return height; }

    /** The 32-bit word of an ARGB_8888 pixel as stored (bytes R, G, B, A). */
    public int getPixelWord(int x, int y) { return pixels.getInt(y * stride + x * 4); }
}
