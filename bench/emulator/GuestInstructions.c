/* Counts what an i386 program executes under qemu's user-mode emulator: guest instructions,
 * translated blocks run, and guest instructions translated (a block translated again counts
 * again; the emulator's time and memory grow with these too). Counts, unlike seconds, are
 * the same from run to run on a busy machine. Built for the machine's own (64-bit) qemu by
 * scripts/count-instructions, which loads it with -plugin; the summary goes to standard
 * error when the program exits, one "guest ..." line per figure.
 *
 * The emulator's plugin interface (version 1, qemu 7.2 as Debian 12 ships it) is declared
 * here by hand: the distribution ships no header for it. Only these calls are used. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

extern void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id,
                                                  void (*cb)(qemu_plugin_id_t id,
                                                             struct qemu_plugin_tb* tb));
extern void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb,
                                                     enum qemu_plugin_op op, void* ptr,
                                                     uint64_t imm);
extern size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
extern void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id,
                                           void (*cb)(qemu_plugin_id_t id, void* userdata),
                                           void* userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* One translated block: its size and how often it ran (added to by the translated code). */
struct Block {
    uint64_t instructions;
    uint64_t runs;
};

/* Blocks live in chunks that never move: the translated code holds their addresses. */
enum { kChunkBlocks = 4096 };
struct Chunk {
    struct Chunk* next;
    size_t used;
    struct Block blocks[kChunkBlocks];
};
static struct Chunk* chunks;

static struct Block* NewBlock(void) {
    if (chunks == NULL || chunks->used == kChunkBlocks) {
        struct Chunk* chunk = calloc(1, sizeof *chunk);
        if (chunk == NULL) {
            fputs("guest-instructions: out of memory\n", stderr);
            abort();
        }
        chunk->next = chunks;
        chunks = chunk;
    }
    return &chunks->blocks[chunks->used++];
}

static void Translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    struct Block* block = NewBlock();
    block->instructions = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &block->runs, 1);
}

static void Exited(qemu_plugin_id_t id, void* userdata) {
    (void)id;
    (void)userdata;
    uint64_t executed = 0, runs = 0, translated = 0;
    for (const struct Chunk* chunk = chunks; chunk != NULL; chunk = chunk->next) {
        for (size_t i = 0; i < chunk->used; ++i) {
            executed += chunk->blocks[i].instructions * chunk->blocks[i].runs;
            runs += chunk->blocks[i].runs;
            translated += chunk->blocks[i].instructions;
        }
    }
    fprintf(stderr,
            "guest instructions executed: %llu\nguest blocks executed: %llu\n"
            "guest instructions translated: %llu\n",
            (unsigned long long)executed, (unsigned long long)runs, (unsigned long long)translated);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const void* info, int argc,
                                                               char** argv) {
    (void)info;
    (void)argc;
    (void)argv;
    qemu_plugin_register_vcpu_tb_trans_cb(id, Translated);
    qemu_plugin_register_atexit_cb(id, Exited, NULL);
    return 0;
}
