package com.trelvik.pomaxe.test;

import android.util.SparseArray;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeSet;

/**
 * Saves the system refuses, through the natives: an update of a read-only
 * file, an update in a read-only folder, a copy into a read-only folder,
 * and an update and a copy past the largest file the process may write (a
 * limit set with prlimit, as a full disk refuses writes). Each runs in a VM
 * of its own, which adds a note to the document and saves it: the save
 * raises a POMAXEException with the save-failed code whose message names
 * the system's cause, the document's file keeps its bytes and nothing is
 * left beside it; the same update then succeeds where writing is allowed
 * and qpdf checks the file. A child VM that runs as root loses the
 * capabilities that pass file permissions by (setpriv), so that the
 * permissions bind it. Argument: a folder for the files.
 */
public final class SaveFailureTest {
    static final int SAVE_FAILED = 20;
    static final String CHILD = "child";

    /** What a case makes read-only. */
    enum ReadOnly { NONE, FILE, FOLDER, COPY_FOLDER }

    /** A case; `sizeMargin` bytes past the document's length is the largest file the child may write (0: no limit). */
    record SaveCase(String name, ReadOnly readOnly, long sizeMargin, boolean update, String cause) {}

    static final SaveCase[] CASES = {
        new SaveCase("update of a read-only file", ReadOnly.FILE, 0, true, "Permission denied"),
        new SaveCase("update in a read-only folder", ReadOnly.FOLDER, 0, true, "Permission denied"),
        new SaveCase("copy into a read-only folder", ReadOnly.COPY_FOLDER, 0, false, "Permission denied"),
        new SaveCase("update past the file size limit", ReadOnly.NONE, 16, true, "File too large"),
        new SaveCase("copy past the file size limit", ReadOnly.NONE, 16, false, "File too large"),
    };

    /** The child: adds a note to the document and saves it, printing the answer on one line. */
    static void child(String documentUrl, String copyUrl) {
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("SaveFailureTest", "1.0");
        engine.native_loadDocument(documentUrl);
        engine.native_setupLayout(200, 200, 200, 200, 72, false);
        SparseArray note = AnnotSaveTest.properties(0, 20, 40, 38, 58);
        note.put(0, "A note");
        engine.native_createAnnot(0, note);
        String answer;
        try {
            if (copyUrl.equals("-")) {
                engine.native_updateDocument();
                answer = "updated";
            } else {
                answer = "saved " + engine.native_saveDocument(copyUrl);
            }
        } catch (POMAXEException e) {
            answer = "raised " + e.getCode() + " " + e.getMessage();
        }
        System.out.println("answer: " + answer);
        engine.native_closeEngine();
    }

    static boolean runsAsRoot() throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("Uid:")) return line.split("\\s+")[1].equals("0");
        }
        return false;
    }

    /** Runs the child VM and answers its answer line; its other lines are printed. */
    static String runChild(SaveCase c, File document, String copyUrl, boolean root) throws Exception {
        List<String> command = new ArrayList<>();
        if (root) command.addAll(List.of("setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"));
        if (c.sizeMargin() > 0) {
            long limit = document.length() + c.sizeMargin();
            command.addAll(List.of("prlimit", "--fsize=" + limit + ":" + limit, "--"));
        }
        command.addAll(List.of(System.getProperty("java.home") + "/bin/java", "-Xcheck:jni", "-XX:-UsePerfData",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("java.class.path"), SaveFailureTest.class.getName(), CHILD,
                ReflowTest.fileUrl(document), copyUrl));
        Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
        String answer = null;
        try (BufferedReader lines = new BufferedReader(new InputStreamReader(child.getInputStream()))) {
            for (String line; (line = lines.readLine()) != null;) {
                if (line.startsWith("answer: ")) {
                    answer = line.substring(8);
                } else {
                    System.out.println(c.name() + ": child: " + line);
                }
            }
        }
        Check.equal(0, child.waitFor(), c.name() + ": the child's exit status");
        return answer;
    }

    static int run(String... command) throws Exception {
        return new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD)
                .start().waitFor();
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 3 && args[0].equals(CHILD)) {
            System.loadLibrary("bookengine");
            child(args[1], args[2]);
            return;
        }
        File root = new File(args[0]);
        boolean asRoot = runsAsRoot();
        String content = "<< /Length 29 >>\nstream\n0 0 1 rg 10 10 50 50 re f 0 g\nendstream";
        byte[] original = HostileDocumentTest.pdf("<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>", content);
        for (SaveCase c : CASES) {
            File folder = new File(root, c.name().replace(' ', '-'));
            File copies = new File(folder, "copies");
            copies.mkdirs();
            File document = new File(folder, "document.pdf");
            Files.write(document.toPath(), original);
            File readOnly = switch (c.readOnly()) {
                case FILE -> document;
                case FOLDER -> folder;
                case COPY_FOLDER -> copies;
                case NONE -> null;
            };
            if (readOnly != null) Check.isTrue(readOnly.setWritable(false, false), c.name() + ": made read-only");
            String copyUrl = c.update() ? "-" : ReflowTest.fileUrl(new File(copies, "copy.pdf"));
            String answer = runChild(c, document, copyUrl, asRoot);
            if (readOnly != null) readOnly.setWritable(true, true);
            System.out.println(c.name() + ": " + answer);
            Check.isTrue(answer != null && answer.startsWith("raised " + SAVE_FAILED + " ") && answer.endsWith(c.cause()),
                    c.name() + ": the answer, " + answer);
            Check.isTrue(Arrays.equals(original, Files.readAllBytes(document.toPath())),
                    c.name() + ": the document keeps its bytes");
            Check.equal("[copies, document.pdf]", new TreeSet<>(Arrays.asList(folder.list())).toString(),
                    c.name() + ": nothing beside the document");
            Check.equal(0, copies.list().length, c.name() + ": no copy");
        }
        // Where writing is allowed the same update is written whole.
        SaveCase allowed = new SaveCase("update allowed", ReadOnly.NONE, 0, true, "");
        File document = new File(new File(root, CASES[0].name().replace(' ', '-')), "document.pdf");
        Check.equal("updated", runChild(allowed, document, "-", asRoot), "an allowed update");
        byte[] updated = Files.readAllBytes(document.toPath());
        Check.isTrue(updated.length > original.length
                && Arrays.equals(original, Arrays.copyOf(updated, original.length)), "the update is appended");
        Check.equal(0, run("qpdf", "--check", document.getPath()), "qpdf --check of the updated file");
        Check.done("SaveFailureTest");
    }
}
