#include "sound/music_index.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "sound/bank.h"

namespace {

bool blank_at(const char* t, int32_t x) {
    return skip_space(t + x) != t + x;
}

bool word_char_at(const char* t, int32_t x) {
    return chek_al(t + x) == 1;
}

// The trie while it grows: its edges in a table of open addressing keyed by node and
// character, and each node's parent and character for the sorted child lists afterwards.
struct TRIESLOT {
    uint64_t key;  // (node << 8 | character) + 1, 0 for a free slot
    int32_t child;
};

struct TRIEBUILD {
    std::vector<TRIESLOT> slot;
    int shift = 0;
    std::vector<int32_t> parent{-1};
    std::vector<uint8_t> chr{0};
};

TRIEBUILD make_trie(int32_t most_nodes) {
    TRIEBUILD tb;
    int bits = 4;
    while ((int64_t{1} << bits) < int64_t{most_nodes} * 3 / 2 + 1) {
        ++bits;
    }
    tb.slot.assign(size_t{1} << bits, TRIESLOT{0, 0});
    tb.shift = 64 - bits;
    tb.parent.reserve(static_cast<size_t>(most_nodes));
    tb.chr.reserve(static_cast<size_t>(most_nodes));
    return tb;
}

int32_t trie_child(TRIEBUILD* tb, int32_t node, uint8_t c) {
    const uint64_t k = (static_cast<uint64_t>(node) << 8 | c) + 1;
    const size_t mask = tb->slot.size() - 1;
    for (size_t s = (k * 0x9E3779B97F4A7C15u) >> tb->shift;; s = (s + 1) & mask) {
        TRIESLOT& e = tb->slot[s];
        if (e.key == k) {
            return e.child;
        }
        if (e.key == 0) {
            e = {k, static_cast<int32_t>(tb->parent.size())};
            tb->parent.push_back(node);
            tb->chr.push_back(c);
            return e.child;
        }
    }
}

// The brackets: where ')' and '}' stop a line search, where '(' lies behind each position,
// where ']' ends the title search, and the block ends.
void index_brackets(BGMINDEX* ix, const uint8_t* text) {
    const int32_t len = ix->len;
    ix->open_of.resize(static_cast<size_t>(len) + 1);
    ix->open_of[0] = -1;
    ix->title_end = len;
    for (int32_t x = 0; x < len; ++x) {
        ix->open_of[x + 1] = text[x] == '(' ? x : ix->open_of[x];
        if (text[x] == ']' && ix->title_end == len) {
            ix->title_end = x;
        }
        if (text[x] == '}') {
            ix->close_at.push_back(x);
        }
    }
    ix->stop_to.resize(static_cast<size_t>(len) + 1);
    ix->stop_to[len] = len;
    for (int32_t x = len - 1; x >= 0; --x) {
        ix->stop_to[x] = (text[x] == ')' || text[x] == '}') ? x : ix->stop_to[x + 1];
    }
}

// Where lskip_space and lserch_unal end from every position.
void index_blanks(BGMINDEX* ix, const char* t) {
    const int32_t len = ix->len;
    ix->skip_to.resize(static_cast<size_t>(len) + 1);
    ix->unal_to.resize(static_cast<size_t>(len) + 1);
    ix->skip_to[len] = len;
    ix->unal_to[len] = len;
    for (int32_t x = len - 1; x >= 0; --x) {
        if (blank_at(t, x)) {
            ix->skip_to[x] = ix->skip_to[x + 1];
            ix->unal_to[x] = ix->unal_to[x + 1];
            continue;
        }
        ix->skip_to[x] = x;
        ix->unal_to[x] = x;
        if (word_char_at(t, x)) {
            const int32_t y = ix->skip_to[x + 1];
            ix->unal_to[x] = word_char_at(t, y) ? ix->unal_to[y] : y;
        }
    }
}

// A word starts at a word character whose last non-blank byte before is none or no word
// character; returns the number of word characters.
int32_t find_words(BGMINDEX* ix, const char* t) {
    int32_t chars = 0;
    bool in_word = false;
    for (int32_t x = 0; x < ix->len; ++x) {
        if (blank_at(t, x)) {
            continue;
        }
        const bool w = word_char_at(t, x);
        if (w && !in_word) {
            ix->word_at.push_back(x);
        }
        chars += w ? 1 : 0;
        in_word = w;
    }
    return chars;
}

// Every word character's tail node, read from the end of each word; -1 elsewhere.
std::vector<int32_t> index_tails(TRIEBUILD* tb, const BGMINDEX& ix, const uint8_t* text) {
    const char* t = reinterpret_cast<const char*>(text);
    std::vector<int32_t> node_at(static_cast<size_t>(ix.len) + 1, -1);
    int32_t node = 0;
    for (int32_t x = ix.len - 1; x >= 0; --x) {
        if (blank_at(t, x)) {
            continue;
        }
        node = word_char_at(t, x) ? trie_child(tb, node, text[x]) : 0;
        node_at[x] = word_char_at(t, x) ? node : -1;
    }
    return node_at;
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
    ix->tail_first.assign(static_cast<size_t>(nodes) + 1, 0);
    for (int32_t v : node_at) {
        if (v >= 0) {
            ix->tail_first[v + 1] += 1;
        }
    }
    for (int32_t v = 0; v < nodes; ++v) {
        ix->tail_first[v + 1] += ix->tail_first[v];
    }
    ix->tail_at.resize(static_cast<size_t>(ix->tail_first[nodes]));
    std::vector<int32_t> fill(ix->tail_first.begin(), ix->tail_first.end() - 1);
    for (int32_t x = 0; x < ix->len; ++x) {
        if (node_at[x] >= 0) {
            ix->tail_at[fill[node_at[x]]++] = x;
        }
    }
}

// The child lists, sorted by parent and then character: the nodes sorted by character,
// then stably by parent.
void fill_children(BGMINDEX* ix, const TRIEBUILD& tb) {
    const int32_t nodes = static_cast<int32_t>(tb.parent.size());
    std::vector<int32_t> by_char;
    by_char.reserve(static_cast<size_t>(nodes));
    std::vector<int32_t> start(257, 0);
    for (int32_t v = 1; v < nodes; ++v) {
        start[tb.chr[v] + 1] += 1;
    }
    for (int c = 0; c < 256; ++c) {
        start[c + 1] += start[c];
    }
    by_char.resize(static_cast<size_t>(nodes > 0 ? nodes - 1 : 0));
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
    const char* t = reinterpret_cast<const char*>(text);
    BGMINDEX ix;
    ix.len = len;
    index_brackets(&ix, text);
    index_blanks(&ix, t);
    const int32_t chars = find_words(&ix, t);
    // Every word character adds at most one tail node and every cut name at most 11 more;
    // a cut name needs 12 word characters.
    TRIEBUILD tb = make_trie(1 + chars + 11 * (chars / 12));
    const std::vector<int32_t> node_at = index_tails(&tb, ix, text);
    for (int32_t x : ix.word_at) {
        ix.word_node.push_back(node_at[x]);
    }
    const std::vector<int32_t> keys = word_keys(&tb, ix, t);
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
