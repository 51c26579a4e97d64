package android.graphics;

/** Stand-in for the platform 3 x 3 matrix. */
public class Matrix {
    private final float[] values = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    public Matrix() {}

    public void setValues(float[] source) { System.arraycopy(source, 0, values, 0, 9); }

    public void getValues(float[] target) { System.arraycopy(values, 0, target, 0, 9); }
}
