package com.trelvik.pomaxe;

/** The bytes of an application asset. */
public class AssetResult {
    private final byte[] result;
    private final int length;

    public AssetResult(byte[] result, int length) {
        this.result = result;
        this.length = length;
    }

    public byte[] getResult() { return result; }

    public int getLength() { return length; }
}
