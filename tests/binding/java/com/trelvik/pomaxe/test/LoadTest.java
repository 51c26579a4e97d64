package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import java.lang.reflect.Method;
import java.util.List;

/**
 * Loads the shipped library: both native tables are registered (every
 * declared native is bound), and the engine natives work through
 * initEngine, getEngine and closeEngine.
 */
public final class LoadTest {
    private static final String NO_ENGINE = "Kelvane engine not initialized";

    public static void main(String[] args) {
        System.loadLibrary("bookengine");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        List<Method> natives = Natives.engineNatives("native_initEngine");
        Check.equal(61, natives.size(), "engine natives besides initEngine");

        // Bound, and without an engine every one raises the lookup's code 1.
        Natives.expectAll(engine, natives, 1, NO_ENGINE);

        // The table-of-contents natives are bound on their own class.
        NativeTOCItem item = new NativeTOCItem("t", 0);
        item.native_releaseTOCItem();
        Check.raises(2, DocumentTest.RELEASED, item::native_getTOCItemChildCount, "child count of an empty item");
        Check.raises(2, DocumentTest.RELEASED, () -> item.native_getTOCItemChild(0), "child of an empty item");

        engine.native_initEngine("Reader", "1.0");
        Check.isTrue(engine.getEngine() != 0, "initEngine publishes the engine");
        engine.native_enableEpubFormat();
        engine.native_initBitmapBuffer(600, 800);
        engine.native_setBackgroundColor(0xFF000000);
        engine.native_closeDocument();
        engine.native_closeEngine();
        Natives.expectAll(engine, natives, 1, NO_ENGINE);
        Check.done("LoadTest");
    }
}
