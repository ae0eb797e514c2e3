/*
 * Checks the fixed-array list and the linked-chain helpers, including duplicates, null, a full
 * list and absent items.
 */
#include "foundation/lists.h"

#include <gtest/gtest.h>

namespace {

struct Node {
    Node *Next = nullptr;
};

TEST(Lists, AddUniqueAndRemove) {
    Node A, B, C;
    Node *Items[2] = {};
    int32_t Count = 0;
    // The second argument is the highest index, not the size, so 1 allows two items.
    EXPECT_TRUE(ListAddUnique(Items, 1, Count, &A));
    EXPECT_FALSE(ListAddUnique(Items, 1, Count, &A)); // present
    EXPECT_FALSE(ListAddUnique<Node>(Items, 1, Count, nullptr));
    EXPECT_TRUE(ListAddUnique(Items, 1, Count, &B));
    EXPECT_FALSE(ListAddUnique(Items, 1, Count, &C)); // full
    EXPECT_EQ(Count, 2);
    EXPECT_TRUE(ListRemove(Items, 1, Count, &A));
    EXPECT_EQ(Count, 1);
    // B moves down to fill the gap.
    EXPECT_EQ(Items[0], &B);
    EXPECT_FALSE(ListRemove(Items, 1, Count, &C));
}

TEST(Lists, ChainRemove) {
    Node A, B, C;
    A.Next = &B;
    B.Next = &C;
    Node *Head = &A;
    ChainRemove(Head, &B);
    EXPECT_EQ(A.Next, &C);
    // The removed node is cut loose, so it no longer leads into the chain.
    EXPECT_EQ(B.Next, nullptr);
    ChainRemove(Head, &A);
    EXPECT_EQ(Head, &C);
    ChainRemove(Head, &B); // not in the chain
    EXPECT_EQ(Head, &C);
}

} // namespace
