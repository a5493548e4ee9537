// The floor of a program run: a static program that does nothing, built and
// started like the shipped programs, held against them end to end.
int main()
{
    return 0;
}
