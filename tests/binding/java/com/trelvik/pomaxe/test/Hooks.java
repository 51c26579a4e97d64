package com.trelvik.pomaxe.test;

/** Test-only natives of the test build of the engine library. */
final class Hooks {
    private Hooks() {}

    static native String[] registeredFunctions();
    static native String versionInfo(String name);
    static native boolean providersInstalled();
    static native void mountFolder(String rootUrl);
    static native byte[] fetchResource(byte[] url, boolean onNativeThread);
    static native byte[] netTranscript(String method, String url, int timeoutSeconds,
            String bodyType, byte[] body, boolean releaseInBytes, int options);
    static native Object[] factorySamples();
    static native int fillBitmap(android.graphics.Bitmap bitmap, int word);
    static native int guardedThrow(int kind);
    static native int[] pdfRectAndEvent(int x0, int y0, int x1, int y1, double zoom, int width,
            int height);
    static native void fakeDocuments(boolean acceptEpub);
    static native String fakeLog();
    static native int[] reflowPaint(String url, String type, int width, int height, int page);
    static native int fakeLiveTocItems();
    static native com.trelvik.pomaxe.NativeTOCItem fullToc(com.trelvik.pomaxe.NativeKelvaneEngine engine);
    static native boolean bookChaptersAllCounted();
    static native void stayInEngine();
    static native double bookEstimatedEnd();
}
