// SPDX-License-Identifier: MIT
// dorvane from C#: the NuGet package's Dorvane.dll, or bindings/dotnet/Dorvane.cs in the project.
using System;
using Dorvane;

static class Example
{
    static void Main()
    {
        double[] a = { 4, 7,
                       2, 6 };                          // 2-by-2, row-major
        Console.WriteLine("det = {0:R}", Matrix.Determinant(a, 2, 2));
        double[] inverse = Matrix.Inverse(a, 2, 2);     // a new array
        double[] product = Matrix.Multiply(a, 2, 2, inverse, 2, 2);
        Console.WriteLine("a * inverse = [{0:R} {1:R}; {2:R} {3:R}]", product[0], product[1], product[2], product[3]);
        try
        {
            Matrix.Inverse(new double[] { 1, 2, 2, 4 }, 2, 2);
        }
        catch (ZeroDivisorException e)                  // one exception type per status
        {
            Console.WriteLine(e.Message);
        }
    }
}
