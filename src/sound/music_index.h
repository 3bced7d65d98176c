// The music text's index, built once when the text is taken: for every position, where each
// scan of the music would stop, so that a search is a look-up instead of a walk through the
// text. It answers for the whole text and so for every title's block, which is a tail of it.
//
// A word here is what lserch_unal steps over: word characters with blanks between them. Every
// word character starts a tail: the word characters from it to the end of its word, blanks
// left out. A name compares equal (comp_word) at a position exactly when the tail starting
// at the first non-blank byte there is the name, so the positions where a search for a name
// can stop are those of the name's tail. Equal tails share a node of a trie that is read
// from the end of the word backwards; node 0 is the empty tail.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct BGMINDEX {
    int32_t len = 0;  // of the text
    // Per position 0..len, four rows of len + 1 in the one block rows:
    std::unique_ptr<int32_t[]> rows;
    const int32_t* skip_to = nullptr;  // the first non-blank position at or after it
    const int32_t* unal_to = nullptr;  // where lserch_unal from it ends
    const int32_t* stop_to = nullptr;  // the first ')' or '}' at or after it, or len
    const int32_t* open_of = nullptr;  // the last '(' before it, or -1
    // The trie: node v's children are child_node[child_first[v]..child_first[v + 1]), in
    // the order of their characters child_char.
    std::vector<int32_t> child_first;
    std::vector<uint8_t> child_char;
    std::vector<int32_t> child_node;
    // Node v's tail starts at tail_at[tail_first[v]..tail_first[v + 1]), ascending.
    std::vector<int32_t> tail_first;
    std::vector<int32_t> tail_at;
    int32_t title_end = 0;  // the first ']', or len: the title search ends there
    // The words in text order, as instrument discovery meets them. A word's key decides
    // whether discovery knows it: the upper-case name discovery copies from it when that is
    // cut to 11 characters, else its whole tail; words with equal keys share a key node.
    std::vector<int32_t> word_at;         // first character
    std::vector<int32_t> word_node;       // the node of its whole tail
    std::vector<int32_t> word_next_same;  // the next word with the same key, or the count
    // A tree of minima over each word's previous word with the same key (-1 for none):
    // leaves from word_leaves on, each inner node the smaller of its two children.
    std::vector<int32_t> word_seen;
    int32_t word_leaves = 1;
    std::vector<int32_t> close_at;  // the positions of '}', ascending
};

// Indexes text[0..len); the byte text[len] must be a NUL, as behind the loaded text.
BGMINDEX build_bgm_index(const uint8_t* text, int32_t len);
// The node whose tail is the word at name under the rules of comp_word, or -1 for none.
int32_t name_node(const BGMINDEX& ix, const char* name);
// The first position at or after from where node's tail starts, or len.
int32_t next_tail(const BGMINDEX& ix, int32_t node, int32_t from);
// The first word w at or after from whose previous word with the same key lies before
// first, or the count of words: the next word whose key no word from first on has had.
int32_t next_fresh_word(const BGMINDEX& ix, int32_t from, int32_t first);
// The first word that starts at or after position p, or the count of words.
int32_t word_from(const BGMINDEX& ix, int32_t p);
// The first '}' at or after position p, or len.
int32_t close_from(const BGMINDEX& ix, int32_t p);
