package com.trelvik.pomaxe.test;

import android.graphics.Bitmap;
import android.graphics.Matrix;
import android.graphics.RectF;
import android.util.SparseArray;
import com.trelvik.pomaxe.Annot;
import com.trelvik.pomaxe.Box;
import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.Rect;
import java.lang.reflect.Field;
import java.util.Arrays;

/** The bridge's Java object factories and accessors, and the platform bitmap stand-ins. */
public final class FactoryTest {
    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine_test_hooks");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("Reader", "1.0");
        Object[] s = Hooks.factorySamples();

        float[] values = new float[9];
        ((Matrix) s[0]).getValues(values);
        // (a, b, c, d, e, f) = (1, 2, 3, 4, 5, 6): x' = 1x + 3y + 5, y' = 2x + 4y + 6,
        // so the rows are (1, 3, 5) and (2, 4, 6), not transposed.
        Check.equal("[1.0, 3.0, 5.0, 2.0, 4.0, 6.0, 0.0, 0.0, 1.0]", Arrays.toString(values),
                "matrix of (1, 2, 3, 4, 5, 6)");
        Check.equal(null, s[1], "empty rectangle");
        Rect rect = (Rect) s[2];
        Check.equal("1 2 3 4", rect.x0 + " " + rect.y0 + " " + rect.x1 + " " + rect.y1, "Rect");
        Location location = (Location) s[3];
        Check.equal(3.5, location.asDouble(), "location page position");
        Check.equal(null, location.getBookmark(), "location without a bookmark");
        RectF rectF = (RectF) s[4];
        Check.equal("0.5 1.5 2.5 3.5",
                rectF.left + " " + rectF.top + " " + rectF.right + " " + rectF.bottom, "RectF");
        Box[] boxes = (Box[]) s[5];
        Check.equal(1, boxes.length, "box array");
        Check.equal("10.0 20.0 30.0 40.0", boxes[0].rect.x0 + " " + boxes[0].rect.y0 + " "
                + boxes[0].rect.x1 + " " + boxes[0].rect.y1, "box rectangle");
        boxes[0].matrix.getValues(values);
        Check.equal("[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]", Arrays.toString(values),
                "box matrix");
        Field ptr = Annot.class.getDeclaredField("_ptr");
        ptr.setAccessible(true);
        Check.equal(0x1234L, ptr.get(s[6]), "Annot pointer");
        SparseArray<?> sparse = (SparseArray<?>) s[7];
        Check.equal(1, sparse.size(), "sparse array size");
        Check.equal(7, sparse.get(5), "sparse array value");
        Check.equal(12, s[8], "integer and key read back");
        Check.equal(2.25f, s[9], "float round trip");
        Check.equal(-0.125, s[10], "double round trip");

        Bitmap argb = Bitmap.createBitmap(3, 2, Bitmap.Config.ARGB_8888);
        Check.equal(1, Hooks.fillBitmap(argb, 0x11223344), "RGBA_8888 format code");
        Check.equal(0x11223344, argb.getPixelWord(2, 1), "pixels written through the lock");
        Bitmap rgb565 = Bitmap.createBitmap(3, 2, Bitmap.Config.RGB_565);
        Check.equal(4, Hooks.fillBitmap(rgb565, 0x11223344), "RGB_565 format code");
        engine.native_closeEngine();
        Check.done("FactoryTest");
    }
}
