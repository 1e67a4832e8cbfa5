/* An independent peer for the compound-file tests, built on libgsf:
 *   gsf_peer dump FILE           prints one line per element: path TAB kind TAB size TAB crc32
 *   gsf_peer make FILE DIR [BB]  writes the folder tree DIR as a compound file: folders become
 *                                storages, files streams; BB is the sector size (512 or 4096). */
#include <dirent.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zlib.h>

/* Prints the subtree under dir depth first, one line per entry, with each name prefixed by prefix.
   It returns 1 as soon as libgsf cannot open or read an entry and 0 otherwise. Storages print size
   0 and crc 0, so their lines match the listings the tests build on their own side. */
static int dump(GsfInfile* dir, const char* prefix) {
    int count = gsf_infile_num_children(dir);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(dir, i);
        GsfInput* child = gsf_infile_child_by_index(dir, i);
        if (!child) return 1;
        char path[4096];
        /* Names are joined with "/". For example, prefix "Outer/" and name "inner" give
           "Outer/inner"; the top level uses an empty prefix, so no path starts with a slash. */
        snprintf(path, sizeof path, "%s%s", prefix, name);
        /* A storage is an infile with children; libgsf cannot tell an empty storage from a
         * stream, so those count as what their size says. */
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            printf("%s\tstorage\t0\t0\n", path);
            char inner[4096];
            snprintf(inner, sizeof inner, "%s/", path);
            if (dump(GSF_INFILE(child), inner)) return 1;
        } else {
            gsf_off_t size = gsf_input_size(child);
            uLong crc = crc32(0L, Z_NULL, 0);
            gsf_off_t left = size;
            /* The stream is read in chunks of at most 64 KiB, carrying the CRC from chunk to
               chunk, which gives the same value as one crc32 over the whole stream. A 100000-byte
               stream takes one 65536-byte read and one 34464-byte read. */
            while (left > 0) {
                size_t n = left > 65536 ? 65536 : (size_t)left;
                const guint8* data = gsf_input_read(child, n, NULL);
                if (!data) return 1;
                crc = crc32(crc, data, (uInt)n);
                left -= (gsf_off_t)n;
            }
            /* An empty stream prints crc 0, the value crc32 starts from. */
            printf("%s\tstream\t%lld\t%lu\n", path, (long long)size, size ? crc : 0UL);
        }
        /* Each child from gsf_infile_child_by_index is released once its line, or its whole
           subtree, is printed. */
        g_object_unref(child);
    }
    return 0;
}

/* Copies every entry of folder into out, turning subfolders into child storages by recursion. It
   stops after the first failed write or close and returns 1, or returns 0 when all entries were
   copied. Entries come in readdir order, which is unspecified. */
static int make(GsfOutfile* out, const char* folder) {
    DIR* d = opendir(folder);
    if (!d) return 1;
    struct dirent* e;
    int failed = 0;
    while (!failed && (e = readdir(d)) != NULL) {
        /* Skipping "." and ".." keeps the recursion from re-entering the same folder or its
           parent. */
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
        struct stat st;
        /* stat follows symbolic links, so a link to a folder is packed as a storage. */
        if (stat(path, &st) != 0) return 1;
        int isDir = S_ISDIR(st.st_mode);
        GsfOutput* child = gsf_outfile_new_child(out, e->d_name, isDir);
        if (!child) return 1;
        if (isDir) {
            failed = make(GSF_OUTFILE(child), path);
        } else {
            FILE* f = fopen(path, "rb");
            if (!f) return 1;
            unsigned char buffer[65536];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                if (!gsf_output_write(child, n, buffer)) failed = 1;
            fclose(f);
        }
        /* Each child is closed before the next sibling is created and before the parent is closed,
           so its data is complete when the outfile is finished. */
        if (!gsf_output_close(child)) failed = 1;
        g_object_unref(child);
    }
    closedir(d);
    return failed;
}

int main(int argc, char** argv) {
    gsf_init();
    GError* err = NULL;
    /* Status 2 is what remains when neither command matched, which is the usage error. */
    int status = 2;
    if (argc == 3 && strcmp(argv[1], "dump") == 0) {
        GsfInput* input = gsf_input_stdio_new(argv[2], &err);
        GsfInfile* ole = input ? gsf_infile_msole_new(input, &err) : NULL;
        if (!ole) {
            fprintf(stderr, "gsf_peer: %s\n", err ? err->message : "cannot open");
            return 1;
        }
        status = dump(ole, "");
        g_object_unref(ole);
        g_object_unref(input);
    } else if ((argc == 4 || argc == 5) && strcmp(argv[1], "make") == 0) {
        /* Without a fifth argument the sector size is 512; BB is passed to libgsf as given, and 64
           is the mini sector size. */
        guint bb = argc == 5 ? (guint)atoi(argv[4]) : 512;
        GsfOutput* sink = gsf_output_stdio_new(argv[2], &err);
        GsfOutfile* ole = sink ? gsf_outfile_msole_new_full(sink, bb, 64) : NULL;
        if (!ole) {
            fprintf(stderr, "gsf_peer: %s\n", err ? err->message : "cannot create");
            return 1;
        }
        status = make(ole, argv[3]);
        /* Closing the outfile writes out the compound file, so a failure here fails the run even
           when every stream was copied. */
        if (!gsf_output_close(GSF_OUTPUT(ole))) status = 1;
        g_object_unref(ole);
        g_object_unref(sink);
    } else {
        fprintf(stderr, "usage: gsf_peer dump FILE | make FILE DIR [BB]\n");
    }
    gsf_shutdown();
    return status;
}
