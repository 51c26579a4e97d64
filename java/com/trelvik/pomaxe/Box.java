package com.trelvik.pomaxe;

import android.graphics.Matrix;

public class Box {
    public final RectD rect;
    public final Matrix matrix;

    public Box(RectD rect, Matrix matrix) {
        this.rect = rect;
        this.matrix = matrix;
    }
}
