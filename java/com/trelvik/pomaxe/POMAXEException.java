package com.trelvik.pomaxe;

/** A failure of the engine, with the engine's error code. */
public class POMAXEException extends RuntimeException {
    private final int code;

    public POMAXEException(int code, String message) {
        super(message);
        this.code = code;
    }

    public int getCode() { return code; }
}
