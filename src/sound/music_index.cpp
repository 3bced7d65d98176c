#include "sound/music_index.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "sound/bank.h"

namespace {

// What a byte is to the scans: the name rules of the bank (skip_space, chek_al) and the
// brackets.
enum BYTECLASS : uint8_t { BLANK, WORD, OPEN, CLOSE, BLOCK_END, TITLE_END, OTHER };

const std::array<uint8_t, 256>& byte_classes() {
    static const std::array<uint8_t, 256> classes = [] {
        std::array<uint8_t, 256> k{};
        for (int b = 0; b < 256; ++b) {
            const char c[2] = {static_cast<char>(b), '\0'};
            k[b] = skip_space(c) != c ? BLANK
                   : chek_al(c) == 1  ? WORD
                   : b == '('         ? OPEN
                   : b == ')'         ? CLOSE
                   : b == '}'         ? BLOCK_END
                   : b == ']'         ? TITLE_END
                                      : OTHER;
        }
        return k;
    }();
    return classes;
}

// The trie while it grows: its edges in a table of open addressing keyed by node and
// character, at most two thirds full, and each node's parent and character for the sorted
// child lists afterwards.
struct TRIESLOT {
    uint64_t key;  // (node << 8 | character) + 1, 0 for a free slot
    int32_t child;
};

struct TRIEBUILD {
    std::vector<TRIESLOT> slot = std::vector<TRIESLOT>(1024, TRIESLOT{0, 0});
    int shift = 64 - 10;
    std::vector<int32_t> parent{-1};
    std::vector<uint8_t> chr{0};
};

TRIESLOT* trie_slot(TRIEBUILD* tb, uint64_t key) {
    const size_t mask = tb->slot.size() - 1;
    TRIESLOT* slot = tb->slot.data();
    size_t s = (key * 0x9E3779B97F4A7C15u) >> tb->shift;
    while (slot[s].key != key && slot[s].key != 0) {
        s = (s + 1) & mask;
    }
    return &slot[s];
}

void grow_trie(TRIEBUILD* tb) {
    std::vector<TRIESLOT> old(tb->slot.size() * 2, TRIESLOT{0, 0});
    old.swap(tb->slot);
    tb->shift -= 1;
    for (const TRIESLOT& e : old) {
        if (e.key != 0) {
            *trie_slot(tb, e.key) = e;
        }
    }
}

int32_t trie_child(TRIEBUILD* tb, int32_t node, uint8_t c) {
    const uint64_t key = (static_cast<uint64_t>(node) << 8 | c) + 1;
    TRIESLOT* e = trie_slot(tb, key);
    if (e->key == 0) {
        if (3 * tb->parent.size() >= 2 * tb->slot.size()) {
            grow_trie(tb);
            e = trie_slot(tb, key);
        }
        *e = {key, static_cast<int32_t>(tb->parent.size())};
        tb->parent.push_back(node);
        tb->chr.push_back(c);
    }
    return e->child;
}

// From the front: the '(' behind each position, the first ']', the '}'s and where the words
// start (at a word character whose last non-blank byte before is none or no word
// character).
void index_forward(BGMINDEX* ix, int32_t* open_of, const uint8_t* text) {
    const uint8_t* k = byte_classes().data();
    const int32_t len = ix->len;
    open_of[0] = -1;
    ix->title_end = len;
    bool in_word = false;
    for (int32_t x = 0; x < len; ++x) {
        const uint8_t c = k[text[x]];
        open_of[x + 1] = open_of[x];
        switch (c) {
            case BLANK:
                continue;
            case WORD:
                if (!in_word) {
                    ix->word_at.push_back(x);
                }
                in_word = true;
                continue;
            case OPEN:
                open_of[x + 1] = x;
                break;
            case TITLE_END:
                ix->title_end = std::min(ix->title_end, x);
                break;
            case BLOCK_END:
                ix->close_at.push_back(x);
                break;
            default:
                break;
        }
        in_word = false;
    }
}

// From the end: where lskip_space, lserch_unal and a line search's ')' or '}' stop from each
// position, and each word character's tail node (-1 elsewhere), read from the end of its
// word. text[len] is the NUL behind the text.
std::vector<int32_t> index_backward(int32_t len, int32_t* skip, int32_t* unal, int32_t* stop,
                                    TRIEBUILD* tb, const uint8_t* text) {
    const uint8_t* k = byte_classes().data();
    std::vector<int32_t> node_of(static_cast<size_t>(len) + 1, -1);
    int32_t* node = node_of.data();
    skip[len] = unal[len] = stop[len] = len;
    for (int32_t x = len - 1; x >= 0; --x) {
        const uint8_t c = k[text[x]];
        skip[x] = x;
        unal[x] = x;
        stop[x] = stop[x + 1];
        switch (c) {
            case BLANK:
                skip[x] = skip[x + 1];
                unal[x] = unal[x + 1];
                break;
            case CLOSE:
            case BLOCK_END:
                stop[x] = x;
                break;
            case WORD: {
                // The word goes on at y, or ends before it: the tail from y, or none.
                const int32_t y = skip[x + 1];
                unal[x] = node[y] >= 0 ? unal[y] : y;
                node[x] = trie_child(tb, std::max(node[y], 0), text[x]);
                break;
            }
            default:
                break;
        }
    }
    return node_of;
}

// A word's key: the name discovery would copy from it when that is cut, else its tail.
// Discovery knows a word exactly when some instrument's name equals its key.
std::vector<int32_t> word_keys(TRIEBUILD* tb, const BGMINDEX& ix, const char* t) {
    std::vector<int32_t> keys(ix.word_at.size());
    for (size_t w = 0; w < ix.word_at.size(); ++w) {
        char name[12];
        if (copy_word_n(name, sizeof name, t + ix.word_at[w]) != 2) {
            keys[w] = ix.word_node[w];
            continue;
        }
        int32_t node = 0;
        for (size_t i = std::strlen(name); i > 0; --i) {
            node = trie_child(tb, node, static_cast<uint8_t>(name[i - 1]));
        }
        keys[w] = node;
    }
    return keys;
}

// Each node's tail positions, ascending, one after another.
void fill_tails(BGMINDEX* ix, const std::vector<int32_t>& node_at, int32_t nodes) {
    const int32_t* node = node_at.data();
    std::vector<int32_t> first(static_cast<size_t>(nodes) + 1, 0);
    for (int32_t x = 0; x < ix->len; ++x) {
        if (node[x] >= 0) {
            first[node[x] + 1] += 1;
        }
    }
    for (int32_t v = 0; v < nodes; ++v) {
        first[v + 1] += first[v];
    }
    ix->tail_at.resize(static_cast<size_t>(first[nodes]));
    int32_t* at = ix->tail_at.data();
    std::vector<int32_t> fill(first.begin(), first.end() - 1);
    for (int32_t x = 0; x < ix->len; ++x) {
        if (node[x] >= 0) {
            at[fill[node[x]]++] = x;
        }
    }
    ix->tail_first = std::move(first);
}

// The child lists, sorted by parent and then character: the nodes sorted by character,
// then stably by parent.
void fill_children(BGMINDEX* ix, const TRIEBUILD& tb) {
    const int32_t nodes = static_cast<int32_t>(tb.parent.size());  // the root and its children
    std::vector<int32_t> start(257, 0);
    for (int32_t v = 1; v < nodes; ++v) {
        start[tb.chr[v] + 1] += 1;
    }
    for (int c = 0; c < 256; ++c) {
        start[c + 1] += start[c];
    }
    std::vector<int32_t> by_char(static_cast<size_t>(nodes - 1));
    for (int32_t v = 1; v < nodes; ++v) {
        by_char[start[tb.chr[v]]++] = v;
    }
    ix->child_first.assign(static_cast<size_t>(nodes) + 1, 0);
    for (int32_t v = 1; v < nodes; ++v) {
        ix->child_first[tb.parent[v] + 1] += 1;
    }
    for (int32_t v = 0; v < nodes; ++v) {
        ix->child_first[v + 1] += ix->child_first[v];
    }
    ix->child_char.resize(by_char.size());
    ix->child_node.resize(by_char.size());
    std::vector<int32_t> fill(ix->child_first.begin(), ix->child_first.end() - 1);
    for (int32_t v : by_char) {
        const int32_t k = fill[tb.parent[v]]++;
        ix->child_char[k] = tb.chr[v];
        ix->child_node[k] = v;
    }
}

// Each word's next word with the same key, and the tree over its previous one.
void link_words(BGMINDEX* ix, const std::vector<int32_t>& keys, int32_t nodes) {
    const int32_t words = static_cast<int32_t>(keys.size());
    std::vector<int32_t> last(static_cast<size_t>(nodes), -1);
    while (ix->word_leaves < words) {
        ix->word_leaves *= 2;
    }
    ix->word_seen.assign(2 * static_cast<size_t>(ix->word_leaves), INT32_MAX);
    for (int32_t w = 0; w < words; ++w) {
        ix->word_seen[ix->word_leaves + w] = last[keys[w]];
        last[keys[w]] = w;
    }
    for (int32_t v = ix->word_leaves - 1; v >= 1; --v) {
        ix->word_seen[v] = std::min(ix->word_seen[2 * v], ix->word_seen[2 * v + 1]);
    }
    std::fill(last.begin(), last.end(), words);
    ix->word_next_same.resize(static_cast<size_t>(words));
    for (int32_t w = words - 1; w >= 0; --w) {
        ix->word_next_same[w] = last[keys[w]];
        last[keys[w]] = w;
    }
}

int32_t child_of(const BGMINDEX& ix, int32_t node, uint8_t c) {
    const auto first = ix.child_char.begin() + ix.child_first[node];
    const auto last = ix.child_char.begin() + ix.child_first[node + 1];
    const auto it = std::lower_bound(first, last, c);
    return (it != last && *it == c) ? ix.child_node[it - ix.child_char.begin()] : -1;
}

}  // namespace

BGMINDEX build_bgm_index(const uint8_t* text, int32_t len) {
    BGMINDEX ix;
    ix.len = len;
    const size_t row = static_cast<size_t>(len) + 1;
    ix.rows = std::make_unique<int32_t[]>(4 * row);
    int32_t* skip = ix.rows.get();
    int32_t* unal = skip + row;
    int32_t* stop = unal + row;
    int32_t* open = stop + row;
    ix.skip_to = skip;
    ix.unal_to = unal;
    ix.stop_to = stop;
    ix.open_of = open;
    index_forward(&ix, open, text);
    TRIEBUILD tb;
    const std::vector<int32_t> node_at = index_backward(len, skip, unal, stop, &tb, text);
    for (int32_t x : ix.word_at) {
        ix.word_node.push_back(node_at[x]);
    }
    const std::vector<int32_t> keys = word_keys(&tb, ix, reinterpret_cast<const char*>(text));
    const int32_t nodes = static_cast<int32_t>(tb.parent.size());
    fill_tails(&ix, node_at, nodes);
    fill_children(&ix, tb);
    link_words(&ix, keys, nodes);
    return ix;
}

int32_t name_node(const BGMINDEX& ix, const char* name) {
    const char* b = skip_space(name);
    if (chek_al(b) == 0) {
        return -1;
    }
    const char* e = b;
    while (chek_al(e) == 1) {
        e = skip_space(e + 1);
    }
    // The tail is read from its end; only blanks lie between the word characters.
    int32_t node = 0;
    for (const char* c = e; c != b && node >= 0;) {
        --c;
        if (chek_al(c) == 1) {
            node = child_of(ix, node, static_cast<uint8_t>(*c));
        }
    }
    return node;
}

int32_t next_tail(const BGMINDEX& ix, int32_t node, int32_t from) {
    if (node < 0) {
        return ix.len;
    }
    const auto first = ix.tail_at.begin() + ix.tail_first[node];
    const auto last = ix.tail_at.begin() + ix.tail_first[node + 1];
    const auto it = std::lower_bound(first, last, from);
    return it != last ? *it : ix.len;
}

int32_t next_fresh_word(const BGMINDEX& ix, int32_t from, int32_t first) {
    const int32_t words = static_cast<int32_t>(ix.word_at.size());
    if (from >= words) {
        return words;
    }
    // From the leaf up and to the right until a subtree holds one, then down to its first.
    int32_t v = from + ix.word_leaves;
    while (ix.word_seen[v] >= first) {
        while ((v & 1) == 1) {
            v >>= 1;
        }
        if (v == 0) {
            return words;
        }
        v += 1;
    }
    while (v < ix.word_leaves) {
        v = ix.word_seen[2 * v] < first ? 2 * v : 2 * v + 1;
    }
    return v - ix.word_leaves;
}

int32_t word_from(const BGMINDEX& ix, int32_t p) {
    return static_cast<int32_t>(std::lower_bound(ix.word_at.begin(), ix.word_at.end(), p) -
                                ix.word_at.begin());
}

int32_t close_from(const BGMINDEX& ix, int32_t p) {
    const auto it = std::lower_bound(ix.close_at.begin(), ix.close_at.end(), p);
    return it != ix.close_at.end() ? *it : ix.len;
}
