package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.lang.reflect.Method;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/** The registration table, engine start-up and shut-down, and the lookups' exceptions. */
public final class EngineTest {
    /** A name with a character beyond U+FFFF, which the VM's "UTF" form encodes differently. */
    private static final String PRODUCT = "Reader \uD83D\uDCD6";

    /** The functions of the overloaded Java names, by name and signature. */
    private static final String[][] OVERLOADS = {
        {"native_loadDocument", "(Ljava/lang/String;)V", "loadDocument"},
        {"native_loadDocument", "(Ljava/lang/String;Ljava/lang/String;)V",
            "loadDocumentWithPassword"},
        {"native_setupLayout", "(DDIIDLjava/lang/String;DIDDDDZ)V", "setupLayout"},
        {"native_setupLayout", "(DDIIDZ)V", "setupLayoutPDF"},
        {"native_renderPage", "(DI)Lcom/trelvik/pomaxe/BitmapBuffer;", "renderPage"},
        {"native_renderPage", "(DIIIII)Lcom/trelvik/pomaxe/BitmapBuffer;", "renderPageRect"},
        {"native_renderPage", "(Landroid/graphics/Bitmap;DI)V", "renderPageInBitmap"},
        {"native_renderPage", "(Landroid/graphics/Bitmap;DIIIIID)V", "renderPageRectInBitmap"},
        {"native_renderPDFPage", "(DID)Lcom/trelvik/pomaxe/BitmapBuffer;", "renderPDFPage"},
        {"native_renderPDFPage", "(Landroid/graphics/Bitmap;DIIIIID)V",
            "renderPDFPageRectInBitmap"},
        {"native_renderPDFPage", "(DIIIIID)Lcom/trelvik/pomaxe/BitmapBuffer;",
            "renderPDFPageRect"},
        {"native_findText", "(Lcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;"
            + "ILjava/lang/String;II)Lcom/trelvik/pomaxe/SearchResult;", "findText"},
        {"native_findText", "(Lcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;"
            + "ILjava/lang/String;)Lcom/trelvik/pomaxe/SearchResult;", "findTextSimple"},
    };

    public static void main(String[] args) throws java.io.IOException {
        System.loadLibrary("bookengine_test_hooks");
        checkTable();
        checkTableComplete(java.nio.file.Path.of(args[0]));
        checkStartUp();
        checkGuard();
        Check.done("EngineTest");
    }

    /** A C++ exception thrown in a native's body comes out as a Java exception. */
    private static void checkGuard() {
        Check.throwsType(OutOfMemoryError.class, () -> Hooks.guardedThrow(0), "bad_alloc");
        Check.throwsType(RuntimeException.class, () -> Hooks.guardedThrow(1), "std::exception");
        Check.throwsType(RuntimeException.class, () -> Hooks.guardedThrow(2), "other exception");
        Check.equal(7, Hooks.guardedThrow(3), "body without exception");
    }

    /** Each record's function: the overload's own, else the Java name without "native_". */
    private static void checkTable() {
        Map<String, String> functions = new HashMap<>();
        for (String record : Hooks.registeredFunctions()) {
            String[] parts = record.split(" ");
            functions.put(parts[0] + parts[1], parts[2]);
        }
        Check.equal(65, functions.size(), "distinct records");
        Set<String> overloaded = new HashSet<>();
        for (String[] o : OVERLOADS) {
            Check.equal(o[2], functions.get(o[0] + o[1]), o[0] + o[1]);
            overloaded.add(o[0]);
        }
        for (Map.Entry<String, String> e : functions.entrySet()) {
            String name = e.getKey().substring(0, e.getKey().indexOf('('));
            if (!overloaded.contains(name)) {
                Check.equal(name.substring("native_".length()), e.getValue(), e.getKey());
            }
        }
        for (Method m : Natives.engineNatives()) {
            Check.isTrue(functions.containsKey(m.getName() + Natives.signature(m)),
                    "declared native in the table: " + m);
        }
    }

    /**
     * The table and the library's exports name the same functions: every
     * exported native is registered once, apart from the load entries and
     * getFullTOC, which is exported only.
     */
    private static void checkTableComplete(java.nio.file.Path exportsMap) throws java.io.IOException {
        Set<String> exported = new HashSet<>();
        for (String line : java.nio.file.Files.readAllLines(exportsMap)) {
            String name = line.trim();
            if (name.matches("[A-Za-z_][A-Za-z0-9_]*;")) {
                exported.add(name.substring(0, name.length() - 1));
            }
        }
        exported.removeAll(Set.of("JNI_OnLoad", "JNI_OnUnload", "getFullTOC"));
        Map<String, Integer> registered = new HashMap<>();
        for (String record : Hooks.registeredFunctions()) {
            registered.merge(record.split(" ")[2], 1, Integer::sum);
        }
        Check.equal(exported, registered.keySet(), "registered functions are the exported natives");
        for (Map.Entry<String, Integer> e : registered.entrySet()) {
            Check.equal(1, e.getValue(), "registered once: " + e.getKey());
        }
    }

    private static void checkStartUp() {
        NativeKelvaneEngine first = new NativeKelvaneEngine();
        // A missing text is reported after start-up, which still runs and
        // publishes the engine.
        Check.raises(1, "Invalid product name or version",
                () -> first.native_initEngine(PRODUCT, null), "initEngine without a version");
        Check.isTrue(first.getEngine() != 0, "engine published");
        Check.equal(PRODUCT, Hooks.versionInfo("product"), "product");
        Check.equal("", Hooks.versionInfo("clientVersion"), "clientVersion");
        Check.isTrue(Hooks.providersInstalled(), "providers installed");

        // Bytes no document kind reads fail with code 9, and no document is
        // loaded.
        Check.raises(9, "not a recognised document: data:,plain",
                () -> first.native_loadDocument("data:,plain"), "loadDocument");
        Natives.expectAll(first, List.of(lookupMethods("native_getPageCount", "native_getTitle",
                "native_getTOCRoot", "native_getPageSize", "native_renderPage")), 2,
                "Document not loaded");

        // A second engine replaces the first; the version pair stays.
        NativeKelvaneEngine second = new NativeKelvaneEngine();
        second.native_initEngine("Other", "2.0");
        Check.isTrue(second.getEngine() != 0, "second engine published");
        Check.equal(PRODUCT, Hooks.versionInfo("product"), "product kept");
        Check.equal("", Hooks.versionInfo("clientVersion"), "clientVersion kept");

        second.native_closeEngine();
        Check.isTrue(!Hooks.providersInstalled(), "closeEngine empties the provider slots");
        Natives.expectAll(second, Natives.engineNatives("native_initEngine"), 1,
                "Kelvane engine not initialized");
    }

    private static Method[] lookupMethods(String... names) {
        List<Method> all = Natives.engineNatives();
        Method[] found = new Method[names.length];
        for (int i = 0; i < names.length; i++) {
            for (Method m : all) {
                if (m.getName().equals(names[i])) found[i] = m;
            }
        }
        return found;
    }
}
