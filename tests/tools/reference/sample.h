// sample.h - a header of every shape the reference check meets.
#ifndef SAMPLE_H
#define SAMPLE_H

#define SAMPLE_DONE 1  // "A macro with its text after it"
#define SAMPLE_BARE 2

/* A C comment above a function. */
int SampleDocumented(int a);
int SampleBare(int a); /* a trailing C comment */

/* ---- A section divider, then text about the section ----
 * that belongs to no declaration. */
int SampleUnderCDivider();

// A note about what follows, cut off by a blank line.

int SampleAfterBlankLine();

// A class with its comment.
class SampleDocumentedClass {
public:
    // Sets the value.
    void Set(int value);
    // Both counts.
    // @{
    int GetFirst() const;
    int GetSecond() const;
    // @}
    int GetThird() const;  // After the declaration.

    // ---- end of the getters ----
    void AfterDivider();
    int Bare;
    /// ---- a divider written as a documentation comment ----
    void UnderDocDivider();

protected:
    void Protected();
private:
    void Private();
};

class SampleBareClass {
public:
    void Member();  // Documented in a class that is not.
};

enum SampleBareEnum { SAMPLE_A, SAMPLE_B };

#endif
